/*
 * Compares merge detail styles by their detail alone and creates blank ones for a given source.
 */
#include "orvek/results/merge_detail_style.h"

#include "core/error/qverror.h"
#include "orvek/object/object_factory.h"

namespace orvek {

qv::ECode MergeDetailStyle::isEqual(const ObjectSPtr& other, bool& equal) const {
    if (!other)
        return QV_FAIL(qv::null, "no style to compare with");
    // This check must come before the cast below; another type is an ordinary unequal answer, not
    // an error.
    if (!ObjectFactory::isA(*other, staticInprocId())) {
        equal = false;
        return qv::ok;
    }
    const MergeDetail& mine = detail();
    const MergeDetail& theirs = static_cast<const MergeDetailStyle&>(*other).detail();
    equal =
        mine.action() == theirs.action() && mine.source() == theirs.source() && mine.conflict() == theirs.conflict();
    return qv::ok;
}

qv::ECode MergeDetailStyle::createEmpty(const ObjectPartial::ESourceId& source, TextStyleSPtr& out) const {
    MergeDetailStylePartial::Builder builder;
    // The descriptor is optional and is passed on only when present, so a style without one yields
    // a new style without one.
    if (exist_descriptor())
        builder.set_descriptor(descriptor());
    out = builder.set_source(source).set_detail(MergeDetail()).finalize();
    return qv::ok;
}

} // namespace orvek
