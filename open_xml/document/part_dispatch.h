#ifndef DOVETEL_OPEN_XML_DOCUMENT_PART_DISPATCH_H
#define DOVETEL_OPEN_XML_DOCUMENT_PART_DISPATCH_H

// The dispatch of the parts the merge hands back to a package document. A
// format lists rows, tried top to bottom; the first whose test matches
// decides. Its second test must then hold too (else qv::unexpected), the
// handler of the part's relationships part is looked up when the row asks
// for it, and the row's member makes the part's handler. An XML part that
// no row takes merges whole when its relationships part was explained (it
// is handed over then, changed or not); any other part of this input that
// no row takes fails with "unknown open xml part", under a message that
// both legs changed the part and no merge rule exists for it; another
// input's needs no handler here.

#include "core/error/qverror.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/part/part.h"

#include <string>
#include <vector>

namespace ooxml {

// A test of a row: the part's content type (either of two texts) or its path.
struct PartTest {
    enum Kind { none, contentType, path };
    Kind kind;
    std::string value;
    std::string alternative;
    bool matches(const PartSPtr& part) const;
};

PartTest byType(const std::string& type, const std::string& alternative = std::string());
PartTest byPath(const std::string& path);
PartTest noTest();

// A row of the dispatch of a format's document.
template <class Document>
struct PartDispatchRow {
    typedef qv::ECode (Document::*Handler)(const OoxmlDocument::PartCall& call);
    const char* name;
    PartTest test;
    PartTest other;
    bool relationships;
    Handler handler;
};

template <class Format>
qv::ECode OoxmlDocument::dispatchPart(const std::vector<PartDispatchRow<Format>>& rows, const PartSPtr& part,
                                      orvek::ObjectSPtr& out) {
    for (const PartDispatchRow<Format>& row : rows) {
        if (!row.test.matches(part))
            continue;
        PartCall call{part, RelationshipPartSPtr(), part->source() == source(), out};
        QV_TRY(openPartCall(row.other, row.relationships, call));
        const qv::ECode code = (static_cast<Format&>(*this).*row.handler)(call);
        if (code == qv::notInterested)
            return code;
        QV_TRY(code);
        return qv::ok;
    }
    QV_TRY(otherPart(part, out));
    return qv::ok;
}

template <class Handler>
qv::ECode OoxmlDocument::adopt(const boost::shared_ptr<Handler>& handler, const PartCall& call) {
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, call.out));
    return qv::ok;
}

} // namespace ooxml

#endif
