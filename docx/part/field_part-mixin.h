#ifndef DOVETEL_DOCX_PART_FIELD_PART_MIXIN_H
#define DOVETEL_DOCX_PART_FIELD_PART_MIXIN_H

// Fields and content controls of word-processing content.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"

#include <boost/shared_ptr.hpp>

namespace xml {
class XmlNodeFreeBucket;
typedef boost::shared_ptr<XmlNodeFreeBucket> XmlNodeFreeBucketSPtr;
} // namespace xml

namespace docx {

class FieldPartMixin {
public:
    // Brings a block-level content control to run level: the content of each
    // of its paragraphs, less the paragraph properties, becomes content of
    // the control in the same order; nested block controls come down too.
    // A control holding a table or another block that has no run-level
    // form fails with qv::unable and changes nothing. Removed nodes go to the
    // bucket, or are freed at once without one.
    [[nodiscard]] static qv::ECode convertSdtToRunLevel(xmlNode* sdt,
                                                        const xml::XmlNodeFreeBucketSPtr& bucket = {});
};

} // namespace docx

#endif
