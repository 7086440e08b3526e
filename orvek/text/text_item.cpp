/*
 * Gives items their default behaviour: equality by runtime type, a placeholder text and no locale,
 * with Compare turning failures into false.
 */
#include "orvek/text/text_item.h"

#include "core/error/qverror.h"

namespace orvek {

qv::ECode TextItem::isEqual(const TextItemSPtr& other, bool& equal) const {
    if (!other)
        return QV_FAIL(qv::null, nullptr);
    equal = runtimeInprocId() == other->runtimeInprocId();
    return qv::ok;
}

std::string TextItem::stringValue() const { return "<unknown item>"; }

bool TextItem::getLocale(i18n::UnderscoreLocale&) const { return false; }

bool TextItem::Compare::impl(const TextItemSPtr& a, const TextItemSPtr& b) const {
    bool equal = false;
    // A null a is caught before the call through it; a null b makes isEqual fail.
    if (!a || qv::isError(a->isEqual(b, equal))) {
        qv::handleError();
        return false;
    }
    return equal;
}

} // namespace orvek
