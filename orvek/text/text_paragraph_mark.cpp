/*
 * Answers a mark's style query by forwarding it to the mark styles of its paragraph.
 */
#include "orvek/text/text_paragraph_mark.h"

#include "core/error/qverror.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_style.h"

namespace orvek {

qv::ECode TextParagraphMark::style(const DescriptorSPtr& descriptor, TextStyleSPtr& style) const {
    // Cleared first, so the early return leaves null.
    style.reset();
    if (!paragraph())
        return qv::ok;
    QV_TRY(paragraph()->markStyle(descriptor, style));
    return qv::ok;
}

} // namespace orvek
