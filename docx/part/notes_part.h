#ifndef DOVETEL_DOCX_PART_NOTES_PART_H
#define DOVETEL_DOCX_PART_NOTES_PART_H

// The handler of the footnotes or endnotes part of one input. The notes
// merge as a set in which equal notes match whatever their ids; after the
// merge every handler numbers the merged notes alike from the configured
// offset and keeps the map from its own input's ids to the new ones, which
// the main document's references follow. The base's handler writes the
// merged notes, with a copy for every reference the main document repeated.

#include "docx/part/notes_part-mixin.h"
#include "open_xml/part/part_base.h"
#include "orvek/object/i_object_observer.h"
#include "docx/part/numbering_part-mixin.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace orvek {
class DescriptorPrefix;
class DescriptorType;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;
} // namespace orvek

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class NotesPart : public ooxml::PartBase, public orvek::IObjectObserver, private NotesPartMixin {
public:
    typedef NotesPartMixin::RemapIndex RemapIndex;
    typedef NotesPartMixin::Duplicates Duplicates;

    struct desc {
        static const orvek::DescriptorTypeSPtr set;
        static const orvek::DescriptorTypeSPtr note;
    };
    struct xns {
        static const char* const w;
    };

    ~NotesPart() override;

    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return contentType_; }

    // The part (an ooxml::Part, else qv::null) into the set of its notes
    // without their ids; a node under the root that is no element is
    // qv::unexpected. The handler observes the set.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out);
    // The handler's own objects are qv::unable, any other qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // Numbers the merged notes from the offset and maps this input's ids.
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr& merged) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;
    // The merged notes and the copies `duplicated` asks for, as the part.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

    // This input's note ids -> merged ids; empty until the merge is prepared.
    const RemapIndex& remapIndex() const { return remapIndex_; }
    // Ids of merged notes that are not ordinary notes, once packed.
    const std::set<NoteId>& notNormalTypeSet() const { return notNormalIds_; }
    // Written by the main document's packing before this part packs.
    Duplicates& duplicated() { return duplicated_; }
    // The merged ids the packed main document refers to. Once given, the
    // pack writes only those notes and the special ones; until then every
    // merged note.
    void setReferenced(std::set<NoteId> ids) { referenced_ = std::move(ids); }

protected:
    NotesPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
              const ooxml::RelationshipPartSPtr& relationshipPart, const ooxml::PartPathSPtr& path,
              const ooxml::ContentTypeSPtr& contentType, const orvek::DescriptorPrefixSPtr& prefix,
              const char* root, const char* note, const NumberingRemapSPtr& numberingRemap);

private:
    struct OwnNote {
        xmlNode* node;
        unsigned long long checksum; // without its id
    };

    DocxDocumentContextSPtr context_;
    ooxml::PartPathSPtr path_;
    ooxml::ContentTypeSPtr contentType_;
    ooxml::RelationshipPartSPtr relationshipPart_;
    // Lists in notes follow the renumbered numbering; may be empty.
    NumberingRemapSPtr numberingRemap_;
    const char* noteElement_;
    orvek::DescriptorSPtr set_, note_;
    std::set<NoteId> notNormalIds_;
    // By the id the note had in this input.
    std::map<NoteId, OwnNote> ownNotes_;
    RemapIndex remapIndex_;
    Duplicates duplicated_;
    std::optional<std::set<NoteId>> referenced_;
};

class FootnotesPart : public NotesPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/footnotes.xml"
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx word footnotes"
    };
    struct xelem {
        static const char* const footnote;
        static const char* const footnoteReference;
        static const char* const footnotes;
    };

    FootnotesPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                  const ooxml::RelationshipPartSPtr& relationshipPart,
                  const NumberingRemapSPtr& numberingRemap = NumberingRemapSPtr());
};

class EndnotesPart : public NotesPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/endnotes.xml"
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx word endnotes"
    };
    struct xelem {
        static const char* const endnote;
        static const char* const endnoteReference;
        static const char* const endnotes;
    };

    EndnotesPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                 const ooxml::RelationshipPartSPtr& relationshipPart,
                 const NumberingRemapSPtr& numberingRemap = NumberingRemapSPtr());
};

typedef boost::shared_ptr<NotesPart> NotesPartSPtr;
typedef boost::shared_ptr<FootnotesPart> FootnotesPartSPtr;
typedef boost::shared_ptr<EndnotesPart> EndnotesPartSPtr;

} // namespace docx

#endif
