#ifndef DOVETEL_DOCX_DOCX_DOCUMENT_H
#define DOVETEL_DOCX_DOCX_DOCUMENT_H

// One word-processing input: a package document with the 19 common part
// folders under "word", the package check, the parts never settled by
// comparing whole files, and the dispatch of every part the merge hands
// back to its handler. Handlers are made when the merge first reaches
// their part, subscribed to the document's observer notifier (which owns
// them) and, where later parts need them, kept here.
//
// The dispatch is a table of rows (dispatchTable, part_dispatch.h).

#include "docx/configuration/docx_merge_options.h"
#include "open_xml/configuration/ooxml_merge_options.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/part/relationship_part.h"

#include <vector>

namespace orvek {
class Blob;
typedef boost::shared_ptr<Blob> BlobSPtr;
class Set;
typedef boost::shared_ptr<Set> SetSPtr;
} // namespace orvek

namespace ooxml {
class PartBase;
typedef boost::shared_ptr<PartBase> PartBaseSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
class DocxMetadata;
typedef boost::shared_ptr<DocxMetadata> DocxMetadataSPtr;
class EndnotesPart;
typedef boost::shared_ptr<EndnotesPart> EndnotesPartSPtr;
class FootnotesPart;
typedef boost::shared_ptr<FootnotesPart> FootnotesPartSPtr;
class NumberingPart;
typedef boost::shared_ptr<NumberingPart> NumberingPartSPtr;
class SettingsPart;
typedef boost::shared_ptr<SettingsPart> SettingsPartSPtr;
class Shapetype;
typedef boost::shared_ptr<Shapetype> ShapetypeSPtr;

class DocxDocument : public ooxml::OoxmlDocument {
public:
    struct desc {
        static const orvek::DescriptorSPtr docxGroup;         // "docx main group"
        static const orvek::DescriptorSPtr docxShapetypeSet;  // "docx shapetype set"
        static const orvek::DescriptorSPtr docxShapetypeItem; // "docx shapetype item"
    };

    typedef ooxml::PartDispatchRow<DocxDocument> DispatchRow;

    // The rows, tried top to bottom; the first whose test matches decides.
    static const std::vector<DispatchRow>& dispatchTable();

    // The options are those the merge started with; the document's context
    // carries them to its parts.
    explicit DocxDocument(const primitive::LocalPathSPtr& path, const MergeOptions& options = MergeOptions(),
                          const ooxml::MergeOptions& packageOptions = ooxml::MergeOptions());
    ~DocxDocument() override;

    boost::shared_ptr<DocxDocument> shared_from_this();

    // The metadata of the input; empty until the whole file is explained.
    [[nodiscard]] qv::ECode getMetadata(orvek::ObjectSPtr& out) override;
    // The whole file into the document group; a package part to its row;
    // directory collections and entries and the document's own containers
    // and leaves qv::unable; a field preview qv::notInterested; anything
    // else to the handlers.
    [[nodiscard]] qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // The merged document group into a temporary package; anything else to
    // the handlers ("unable to pack object" naming the descriptor).
    [[nodiscard]] qv::ECode packObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;

    [[nodiscard]] qv::ECode explainDocxObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // The part by the dispatch table.
    [[nodiscard]] qv::ECode explainPart(const ooxml::PartSPtr& part, orvek::ObjectSPtr& out) override;

    const DocxDocumentContextSPtr& context() const { return context_; }
    const DocxMetadataSPtr& metadata() const { return metadata_; }

    // Handlers that other handlers are given; empty until their part is reached.
    const EndnotesPartSPtr& endnotesHandler() const { return endnotes_; }
    const FootnotesPartSPtr& footnotesHandler() const { return footnotes_; }
    const NumberingPartSPtr& numberingHandler() const { return numbering_; }
    const SettingsPartSPtr& settingsHandler() const { return settings_; }
    const std::vector<ooxml::PartBaseSPtr>& drawingAndThemeHandlers() const { return drawingAndThemeHandlers_; }

    // The shapetype templates of the input's main document, headers and
    // footers, as the set "docx shapetype set"; empty until the package is read.
    const orvek::SetSPtr& shapetypeSet() const { return shapetypeSet_; }
    // The holder of that set given to the story handlers.
    const ShapetypeSPtr& shapetype() const { return shapetype_; }

protected:
    [[nodiscard]] qv::ECode explainWholeFile(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode packWholeFile(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;
    // Exactly one each of "/[Content_Types].xml", "/_rels/.rels" and
    // "/word/document.xml", else qv::unrecognized.
    ooxml::OoxmlDocumentContextSPtr packageContext() const override;
    // A main document in which a section other than the last has a header
    // or footer of its own is refused as its merge would refuse it.
    [[nodiscard]] qv::ECode checkPartBeforeMerge(const ooxml::PartPathSPtr& path,
                                                 const ooxml::ContentTypeSPtr& contentType,
                                                 const std::string& text) override;
    [[nodiscard]] qv::ECode checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) override;
    bool partIsCanonical(const ooxml::PartPathSPtr& path, const ooxml::ContentTypeSPtr& contentType) override;
    [[nodiscard]] qv::ECode registerAgencies(const ooxml::ContentTypeSPtr& contentType,
                                             ooxml::PartPartial::Builder& part) override;
    // Takes out the shapetype templates, orders settings before the notes
    // and numbering before headers and footers, reads the default languages
    // and finds the main theme.
    [[nodiscard]] qv::ECode processPartsDuringDocExplain(const PartsByName& parts,
                                                         const orvek::DependencyManagerSPtr& dependencies) override;
    bool shouldIgnoreRelationship(const ooxml::PartSPtr& part, const ooxml::RelationshipSPtr& relationship) override;

private:
    void init();

    // Rows of the package layer's parts this format treats its own way
    // (comments, chart-shapes drawings, themes).
    [[nodiscard]] qv::ECode explainComments(const PartCall& call);
    // The parts that extend the comments (their states, ids, dates) go with them.
    [[nodiscard]] qv::ECode explainCommentsCompanion(const PartCall& call);
    [[nodiscard]] qv::ECode explainDrawing(const PartCall& call);
    [[nodiscard]] qv::ECode explainTheme(const PartCall& call);
    // Rows of the story parts: main document, notes, headers and footers.
    [[nodiscard]] qv::ECode explainDocumentPart(const PartCall& call);
    [[nodiscard]] qv::ECode explainEndnotes(const PartCall& call);
    [[nodiscard]] qv::ECode explainFootnotes(const PartCall& call);
    [[nodiscard]] qv::ECode explainFooter(const PartCall& call);
    [[nodiscard]] qv::ECode explainHeader(const PartCall& call);
    // Rows of the settings parts.
    [[nodiscard]] qv::ECode explainSettings(const PartCall& call);
    [[nodiscard]] qv::ECode explainGlossarySettings(const PartCall& call);
    // Rows of numbering, styles, fonts, web settings and the glossary.
    [[nodiscard]] qv::ECode explainNumbering(const PartCall& call);
    [[nodiscard]] qv::ECode explainStyles(const PartCall& call);
    [[nodiscard]] qv::ECode explainFontTable(const PartCall& call);
    [[nodiscard]] qv::ECode explainGlossaryFontTable(const PartCall& call);
    [[nodiscard]] qv::ECode explainWebSettings(const PartCall& call);
    [[nodiscard]] qv::ECode explainGlossaryDocument(const PartCall& call);

    // Package reading hooks of the content toolbox and the settings part.
    // The shapetype templates of a part that has them (`templates`) and, in
    // the base input, the drawing, object and shape ids its story parts use,
    // so that ids given afresh never meet those of a part written unchanged.
    // With `keep` a parse made here is left in the context for the handler.
    [[nodiscard]] qv::ECode readStoryPart(const ooxml::PartSPtr& part, bool templates, bool keep);
    [[nodiscard]] qv::ECode readDefaultLocales(const ooxml::PartSPtr& settings);

    DocxDocumentContextSPtr context_;
    DocxMetadataSPtr metadata_;
    std::vector<ooxml::PartBaseSPtr> drawingAndThemeHandlers_;
    EndnotesPartSPtr endnotes_;
    FootnotesPartSPtr footnotes_;
    NumberingPartSPtr numbering_;
    NumberingPartSPtr glossaryNumbering_;
    SettingsPartSPtr settings_;
    std::vector<orvek::BlobSPtr> shapetypeItems_;
    orvek::SetSPtr shapetypeSet_;
    ShapetypeSPtr shapetype_;
};

typedef boost::shared_ptr<DocxDocument> DocxDocumentSPtr;

} // namespace docx

#endif
