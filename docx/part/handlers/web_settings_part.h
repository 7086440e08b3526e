#ifndef DOVETEL_DOCX_PART_WEB_SETTINGS_PART_H
#define DOVETEL_DOCX_PART_WEB_SETTINGS_PART_H

// The web settings "/word/webSettings.xml", merged as a dictionary of one
// XML blob per child, keyed by qualified name, and written back in schema
// order (children the order does not list follow, in merged order). A
// conflicting web setting is not explained further. Also the constants by
// which the comments part is recognised.

#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

// The children of w:webSettings in schema order.
extern const char* const web_settings[];
extern const std::size_t web_settingsCount;

class WebSettingsPart : public ooxml::PartBase,
                        private ooxml::MarkupCompatibilityPartMixin,
                        private ooxml::RelationshipPartMixin {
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

    // The dictionary of the children; qv::notUnique "settings key is not unique:
    // key = ..." for two of one name, qv::null for an object that is not a part.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // Own objects: qv::unable; others qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);

private:
    DocSet documents_;
    orvek::DescriptorSPtr singleElements_;
    orvek::DescriptorSPtr webSetting_;
    ooxml::RelationshipPartSPtr relationships_;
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
