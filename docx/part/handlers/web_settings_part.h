#ifndef DOVETEL_DOCX_PART_WEB_SETTINGS_PART_H
#define DOVETEL_DOCX_PART_WEB_SETTINGS_PART_H

// The web settings "/word/webSettings.xml", merged as a dictionary of one
// XML blob per child, keyed by qualified name, and written back in schema
// order (children the order does not list follow, in merged order). A
// conflicting web setting is not explained further. Also the constants by
// which the comments part is recognised.

#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/common/element_dictionary_part.h"

namespace docx {

// The children of w:webSettings in schema order.
extern const char* const web_settings[];
extern const std::size_t web_settingsCount;

class WebSettingsPart : public ooxml::ElementDictionaryPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/webSettings.xml"

    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName webSettings;
    };
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix;        // "docx word webSettings"
        static const orvek::DescriptorTypeSPtr singleElements; // "single elements dictionary"
        static const orvek::DescriptorTypeSPtr webSetting;     // "webSetting"
    };

    // relationships may be empty.
    WebSettingsPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships);
    ~WebSettingsPart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }
};

typedef boost::shared_ptr<WebSettingsPart> WebSettingsPartSPtr;

// Recognised, never handled: the document leaves the comments part out.
class CommentsPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/comments.xml"
};

} // namespace docx

#endif
