/*
 * Writes a merged blob as text, header lines first. A failing dump of the chosen blob is passed
 * on; a missing blob still gives ok.
 */
#include "orvek/results/merged_blob.h"

#include "core/error/qverror.h"

#include <ostream>

namespace orvek {

std::size_t MergedBlob::footprint(const Object&) { return sizeof(MergedBlob); }

qv::ECode MergedBlob::dump(std::ostream& out) const {
    out << "Source: " << detail().source().shortName() << "\n"
        << "Action: " << detail().action().shortName() << "\n";
    if (!blob()) {
        out << "<null>\n";
        return qv::ok;
    }
    QV_TRY(blob()->dump(out));
    return qv::ok;
}

} // namespace orvek
