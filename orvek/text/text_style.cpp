/*
 * Gives styles defaults that refuse comparison and creation, and a comparison that copes with
 * missing styles.
 */
#include "orvek/text/text_style.h"

#include "core/error/qverror.h"

namespace orvek {

qv::ECode TextStyle::isEqual(const ObjectSPtr&, bool&) const { return QV_FAIL(qv::unable, nullptr); }

qv::ECode TextStyle::createEmpty(const ObjectPartial::ESourceId&, TextStyleSPtr&) const {
    return QV_FAIL(qv::unable, nullptr);
}

qv::ECode TextStyle::areEqual(const TextStyleSPtr& a, const TextStyleSPtr& b, bool& equal) {
    if (!a || !b) {
        // At least one is null here, so this is true only when both are.
        equal = !a && !b;
        return qv::ok;
    }
    QV_TRY(a->isEqual(b, equal));
    return qv::ok;
}

} // namespace orvek
