#ifndef DOVETEL_DOCX_SETTING_SETTINGS_PART_H
#define DOVETEL_DOCX_SETTING_SETTINGS_PART_H

// The document settings part "/word/settings.xml" (and the glossary's
// "/word/glossary/settings.xml"). Its children merge in four collections:
// the settings that occur once (a dictionary by qualified name), the
// repeatable w:activeWritingStyle and w:attachedSchema (sets) and the
// w:smartTagType declarations (a dictionary by w:name). A single setting
// that the legs changed apart goes to an observer that knows its inner
// structure; rsids and shape defaults are dropped, w:proofState is never
// written. On packing, the ids listed in w:footnotePr and w:endnotePr are
// regenerated from the special notes of the merged notes parts, and the
// children are put into the schema's order.

#include "core/i18n/locale_name.h"
#include "core/xml/primitive/element_name.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part_mixin.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <type_traits>

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

// Note ids, in ascending numeric order.
typedef std::set<std::int64_t> NoteIdSet;

// The children of w:settings in schema order (107 names; "*" places the
// names not listed, after all others).
extern const char* const settings[];
extern const std::size_t settings_size;

class SettingsPart : public ooxml::PartBase,
                     private ooxml::MarkupCompatibilityPartMixin,
                     private ooxml::RelationshipPartMixin {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath;

    struct xns {
        static const xml::NamespaceName w;
        static const xml::NamespaceName m;
    };
    struct xelem {
        static const xml::ElementName activeWritingStyle;
        static const xml::ElementName attachedSchema;
        static const xml::ElementName endnotePr;
        static const xml::ElementName footnotePr;
        static const xml::ElementName hdrShapeDefaults;
        static const xml::ElementName rsids;
        static const xml::ElementName settings;
        static const xml::ElementName shapeDefaults;
        static const xml::ElementName smartTagType;
        static const xml::ElementName themeFontLang;
        static const xml::ElementName proofState;
    };
    struct xattr {
        static const xml::AttributeName bidi;
        static const xml::AttributeName eastAsia;
        static const xml::AttributeName name;
        static const xml::AttributeName val;
    };

    // The ids of a notes part's special notes, asked for when the part packs.
    typedef std::function<NoteIdSet()> NoteIdsSource;
    // Default locales by ooxml::OoxmlDocumentContext::LocaleKind.
    typedef std::array<i18n::DashLocale, 3> Locales;

    SettingsPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships,
                 const ooxml::PartPathSPtr& path = thePath);
    ~SettingsPart() override;

    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }

    // The part as the group of the four collections (qv::null for an object
    // that is not a part; qv::notUnique for a repeated single setting or
    // w:smartTagType name). `parsed`, when given, is the part already parsed.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out,
                                    const xml::XmlDocSPtr& parsed = xml::XmlDocSPtr());
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) override;
    // One single setting that the legs changed apart: handed to the
    // observer of its name, or dropped; any other is qv::unable.
    [[nodiscard]] qv::ECode explainSetting(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) override;
    // The merged group written as a settings part.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out);

    // The languages of w:themeFontLang: w:bidi, w:eastAsia and w:val into
    // their slots; absent ones leave their slot as it was.
    [[nodiscard]] static qv::ECode getFontDefaults(const ooxml::PartSPtr& part, Locales& locales);
    [[nodiscard]] static qv::ECode getFontDefaults(const xml::XmlDocSPtr& doc, Locales& locales);

    // The notes parts whose special notes (notNormalTypeSet()) the pack
    // lists in w:footnotePr and w:endnotePr. Without one the merged element
    // is written as merged.
    template <class NotesPartSPtr>
    void setFootnotesPart(const NotesPartSPtr& notes) {
        footnotes_ = idsOf(notes);
    }
    template <class NotesPartSPtr>
    void setEndnotesPart(const NotesPartSPtr& notes) {
        endnotes_ = idsOf(notes);
    }

private:
    template <class NotesPartSPtr>
    static NoteIdsSource idsOf(const NotesPartSPtr& notes) {
        if (!notes)
            return NoteIdsSource();
        return [notes]() {
            NoteIdSet ids;
            for (const auto& id : notes->notNormalTypeSet())
                ids.insert(valueOf(id));
            return ids;
        };
    }
    template <class Id>
    static std::int64_t valueOf(const Id& id) {
        if constexpr (std::is_integral<Id>::value)
            return id;
        else
            return id.value();
    }

    [[nodiscard]] qv::ECode packSetting(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out);
    // The output root in the namespace of the input's root when only the URI differs.
    void followInputRoot(xmlNode* input);

    std::set<xml::XmlDocSPtr> sources_;
    orvek::DescriptorSPtr settingsGroup_;
    orvek::DescriptorSPtr singleElements_;
    orvek::DescriptorSPtr setting_;
    orvek::DescriptorSPtr rsids_;
    orvek::DescriptorSPtr activeWritingStyleSet_;
    orvek::DescriptorSPtr activeWritingStyleElement_;
    orvek::DescriptorSPtr attachedSchemaSet_;
    orvek::DescriptorSPtr attachedSchemaElement_;
    orvek::DescriptorSPtr smartTagTypeDictionary_;
    orvek::DescriptorSPtr smartTagTypeElement_;
    NoteIdsSource endnotes_;
    NoteIdsSource footnotes_;
    ooxml::RelationshipPartSPtr relationships_;
    ooxml::PartPathSPtr path_;
};

typedef boost::shared_ptr<SettingsPart> SettingsPartSPtr;

// The settings of the glossary document; like the main part in all but its path.
class GlossarySettingsPart : public SettingsPart {
public:
    static const ooxml::PartPathSPtr thePath;

    GlossarySettingsPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships);

    ooxml::PartPathSPtr path() const override { return thePath; }
};

typedef boost::shared_ptr<GlossarySettingsPart> GlossarySettingsPartSPtr;

// Writes the id children of w:footnotePr or w:endnotePr.
class NotePrSetting {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xattr {
        static const xml::AttributeName id;
    };

    // Under `settings`, the `properties` child (made when missing) gets one
    // `note` child per id, in ascending order, after its other children;
    // `note` children it had are replaced. Without ids and other children
    // no element is left. qv::null without node, namespace, or when an
    // element or attribute is not made.
    [[nodiscard]] static qv::ECode generate(const xml::ElementName& properties, const xml::ElementName& note,
                                            xmlNode* settings, xmlNs* ns, const NoteIdSet& ids);
};

class EndnotePrSetting {
public:
    struct xelem {
        static const xml::ElementName endnotePr;
        static const xml::ElementName endnote;
    };
    [[nodiscard]] static qv::ECode generate(xmlNode* settings, xmlNs* ns, const NoteIdSet& ids);
};

class FootnotePrSetting {
public:
    struct xelem {
        static const xml::ElementName footnotePr;
        static const xml::ElementName footnote;
    };
    [[nodiscard]] static qv::ECode generate(xmlNode* settings, xmlNs* ns, const NoteIdSet& ids);
};

} // namespace docx

#endif
