#ifndef DOVETEL_DOCX_PART_STORY_SUPPORT_H
#define DOVETEL_DOCX_PART_STORY_SUPPORT_H

// Private to the handlers of the parts that hold paragraphs (main document,
// headers, footers): their descriptors and their block sequences.

#include "core/error/object/error.h"
#include "core/xml/primitive/element_id.h"
#include "core/xml/xml_doc.h"
#include "orvek/document/document.h"
#include "orvek/object/object-partial.h"
#include "docx/configuration/docx_merge_options.h"
#include "docx/part/notes_part-mixin.h"
#include "docx/part/numbering_part-mixin.h"

#include <functional>
#include <utility>
#include <vector>

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
class Shapetype;
typedef boost::shared_ptr<Shapetype> ShapetypeSPtr;

namespace story {

typedef std::vector<std::pair<xmlNode*, xmlNode*>> NodePairs;

// The references to the notes of one notes part, by element name, and the
// merged notes' ids they take. Reading a part finds them (found, in
// document order, and the namespace w) when there are ids to take.
struct NoteReferences {
    const char* name;
    const NotesPartMixin::RemapIndex* remap;
    xmlNs* w = nullptr;
    std::vector<xmlNode*> found;
};

// What the walk that finds the ids to renumber also finds for a handler.
struct PartFinds {
    // Those asked for, and found (see NoteReferences).
    std::vector<NoteReferences> notes;
    // The runs that hold a field character, in document order.
    std::vector<xmlNode*> fieldRuns;
};

// The parsed document and root of a package part (else qv::null), its
// content preprocessed with the input's relationships, then its
// relationship and list ids renumbered through the handlers' remaps. A
// parse the context keeps for the part is used instead of parsing again.
// With finds, the same walk finds what they hold.
[[nodiscard]] qv::ECode readPart(const orvek::ObjectSPtr& part, const ooxml::RelationshipPartSPtr& relationships,
                                 const NumberingRemapSPtr& numbering, const DocxDocumentContextSPtr& context,
                                 xml::XmlDocSPtr& doc, xmlNode*& root, PartFinds* finds = nullptr);
// Gives the references found the merged notes' ids, one notes part after
// the other.
[[nodiscard]] qv::ECode renumberNotes(const std::vector<NoteReferences>& notes);

struct SequenceDescriptors {
    orvek::DescriptorSPtr sequence, element;
    // Null when the blocks merge as XML only.
    orvek::DescriptorSPtr subsequence;
    // Whether a block may be settled whole by comparison.
    bool canonical;
};

// One XML blob per child element of `parent` that is not
// excluded; the elements each field spans (first node, last node) stay
// together in the merge.
[[nodiscard]] qv::ECode blockSequence(const xml::XmlDocSPtr& doc, xmlNode* parent,
                                      const std::vector<xml::ElementId>& excluded, const NodePairs& fieldNodePairs,
                                      const orvek::ObjectPartial::ESourceId& source,
                                      const SequenceDescriptors& descriptors, orvek::ObjectSPtr& out);

struct FieldDescriptors {
    orvek::DescriptorSPtr set;
};

// Cuts the field results out of the content below root into the field set
// of the part (a dictionary of previews by field key) and appends the node
// pairs of the fields. fieldRuns, when given, are those readPart found.
[[nodiscard]] qv::ECode fieldSet(const xml::XmlDocSPtr& doc, xmlNode* root,
                                 const orvek::ObjectPartial::ESourceId& source, const FieldDescriptors& descriptors,
                                 NodePairs& fieldNodePairs, orvek::ObjectSPtr& out,
                                 const std::vector<xmlNode*>* fieldRuns = nullptr);
// Puts the merged field results (that dictionary, or nothing) back into the
// fields below root.
[[nodiscard]] qv::ECode restoreFields(const orvek::ObjectSPtr& previews, xmlNode* root,
                                      const DocxDocumentContextSPtr& context);

// Puts back the shapetype templates the packed content uses: the base
// input's first, then those of leg 1 and leg 2 (read from their metadata)
// for shapes only a leg has. Nothing without a holder. visit, when given,
// is called on each node of the tree left, in document order, by the walk
// that places the templates (or a walk of its own).
[[nodiscard]] qv::ECode restoreShapetypes(const ShapetypeSPtr& shapetype,
                                          const boost::shared_ptr<orvek::Document::ProviderNotifier>& provider,
                                          xmlNode* root, const std::function<void(xmlNode*)>& visit = nullptr);

// Whether the blocks of a body, header or footer merge word by word where
// they differ.
bool mergesWordByWord(const MergeOptions& options);

} // namespace story
} // namespace docx

#endif
