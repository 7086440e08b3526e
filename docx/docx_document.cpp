/*
 * Connects Word packages to the general package merge: it sets up the directories, routes each
 * part to a handler by content type or path, and packs the merged result again. Before the
 * handlers run, a pass over the parts collects VML templates, reserves the ids the base input
 * uses, reads default locales, finds the main theme and sets the order in which parts are
 * explained. What it learns goes into a shared context, which also keeps finished parses for the
 * handlers. The templates end up in the metadata, where the packing document can read them.
 */
#include "docx/docx_document.h"

#include "docx/setting/settings_part.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/primitive/data/data.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/content/shapetype.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/docx_unique_part_manager.h"
#include "docx/part/field_part-mixin.h"
#include "docx/part/revision_part-mixin.h"
#include "open_xml/directory/common/common_directories.h"
#include "open_xml/document/package_check.h"
#include "open_xml/document/part_dispatch.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/part.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/common/theme_part.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/set.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <cstring>

namespace docx {

namespace {

// Paths are compared as whole strings, leading slash included, both here and as keys of the parts
// map.
const char theMainDocumentPath[] = "/word/document.xml";
const char theMainRelationshipsPath[] = "/word/_rels/document.xml.rels";
const char theSettingsPath[] = "/word/settings.xml";
const char theEndnotesPath[] = "/word/endnotes.xml";
const char theFootnotesPath[] = "/word/footnotes.xml";
const char theNumberingPath[] = "/word/numbering.xml";
const char theGlossaryNumberingPath[] = "/word/glossary/numbering.xml";
const char theCorePropertiesPath[] = "/docProps/core.xml";

// hasType compares these as whole strings, so a type with a parameter appended would not match.
const char theAppPropertiesType[] = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
const char theCorePropertiesType[] = "application/vnd.openxmlformats-package.core-properties+xml";
const char theCommentsType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
const char theCommentsExtendedType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml";
const char theCommentsIdsType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsIds+xml";
const char theCommentsExtensibleType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtensible+xml";
const char theMainDocumentType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char theChartType[] = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char theChartShapesType[] = "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml";
const char theEndnotesType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
const char theFontTableType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml";
const char theFootnotesType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
const char theFooterType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
const char theHeaderType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
const char theRelationshipsType[] = "application/vnd.openxmlformats-package.relationships+xml";
const char theNumberingType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
const char theThemeType[] = "application/vnd.openxmlformats-officedocument.theme+xml";
const char theGlossaryType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml";
const char theSettingsType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
const char theWebSettingsType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml";
const char theStylesType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
const char theStylesWithEffectsType[] = "application/vnd.ms-word.stylesWithEffects+xml";

// The colon is included so that a prefixed name such as w:sectPr is one run of name bytes.
bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
           c == '-' || c == '.';
}

// Where the last start tag of section properties begins in a main
// document's text, or npos.
std::size_t lastSectionStart(const std::string& text) {
    // Searches backwards through the raw text, so the first hit that proves to be a start tag is
    // the last one in the document.
    static const std::string name = "sectPr";
    // The test for a position above 0 protects at - 1; a hit at 0 could not follow a "<" anyway.
    for (std::size_t at = text.rfind(name); at != std::string::npos && at > 0; at = text.rfind(name, at - 1)) {
        // A further name byte means a longer name, such as sectPrChange, and the search goes on to
        // the left.
        if (at + name.size() < text.size() && isNameByte(text[at + name.size()]))
            continue;
        // The tag's name: "sectPr" or a prefix, a colon and "sectPr".
        std::size_t open = at;
        // For "<w:sectPr" this moves from the "s" back over "w:" and stops behind the "<". For
        // "</w:sectPr" it stops behind the "/", which the test below rejects.
        while (open > 0 && isNameByte(text[open - 1]))
            --open;
        // The name must be unprefixed or have a colon right before it, so "<mysectPr" is not taken
        // for section properties.
        if (open > 0 && text[open - 1] == '<' && (open == at || text[at - 1] == ':'))
            return open - 1;
    }
    return std::string::npos;
}

// Whether a section other than the last may have a header or footer of its
// own: a reference to one comes before the last section properties start.
bool mayOwnSectionHeaders(const std::string& text) {
    const std::size_t last = lastSectionStart(text);
    // Without section properties there is no earlier section to own anything.
    if (last == std::string::npos)
        return false;
    for (const char* reference : {"headerReference", "footerReference"}) {
        // The first occurrence is enough: if it does not come before the last section, no later
        // one does. The match is on bare text, so true means only that a parse is worthwhile.
        const std::size_t at = text.find(reference);
        if (at != std::string::npos && at < last)
            return true;
    }
    return false;
}

// A part without a content type matches no type.
bool hasType(const ooxml::PartSPtr& part, const char* type) {
    return part->contentType() && part->contentType()->value() == type;
}

bool hasPath(const ooxml::PartSPtr& part, const char* path) { return part->path() && part->path()->value() == path; }

bool isHeaderOrFooter(const ooxml::PartSPtr& part) {
    return hasType(part, theHeaderType) || hasType(part, theFooterType);
}

// The result points into the map and is good only as long as the entry stays there; null means the
// package has no such part.
const ooxml::PartSPtr* find(const ooxml::OoxmlDocument::PartsByName& parts, const char* path) {
    const ooxml::OoxmlDocument::PartsByName::const_iterator found = parts.find(path);
    return found == parts.end() ? nullptr : &found->second;
}

using ooxml::byPath;
using ooxml::byType;
using ooxml::noTest;

} // namespace

// Explaining and packing both name this descriptor for the document as a whole, so the two sides
// have to keep using the same one.
const orvek::DescriptorSPtr DocxDocument::desc::docxGroup = orvek::DescriptorFactory::create("docx main group");
const orvek::DescriptorSPtr DocxDocument::desc::docxShapetypeSet =
    orvek::DescriptorFactory::create("docx shapetype set");
// Put on each template blob by readStoryPart, while the descriptor above it marks the set that
// gathers them.
const orvek::DescriptorSPtr DocxDocument::desc::docxShapetypeItem =
    orvek::DescriptorFactory::create("docx shapetype item");

const std::vector<DocxDocument::DispatchRow>& DocxDocument::dispatchTable() {
    // Built once, on the first call. The rows for font tables and settings name a path first,
    // because the main document's part and the glossary's share a content type and only the path
    // tells them apart. Styles and styles with effects share one row and one handler.
    static const std::vector<DispatchRow> rows = {
        {"extended properties", byType(theAppPropertiesType), byPath("/docProps/app.xml"), false,
         &DocxDocument::explainAppProperties},
        {"core properties", byType(theCorePropertiesType), byPath(theCorePropertiesPath), false,
         &DocxDocument::explainCoreProperties},
        {"comments", byType(theCommentsType), byPath("/word/comments.xml"), false, &DocxDocument::explainComments},
        {"comments extended", byType(theCommentsExtendedType), noTest(), false,
         &DocxDocument::explainCommentsCompanion},
        {"comment ids", byType(theCommentsIdsType), noTest(), false, &DocxDocument::explainCommentsCompanion},
        {"comments extensible", byType(theCommentsExtensibleType), noTest(), false,
         &DocxDocument::explainCommentsCompanion},
        {"main document", byType(theMainDocumentType), byPath(theMainDocumentPath), true,
         &DocxDocument::explainDocumentPart},
        {"chart-shapes drawing", byType(theChartShapesType), noTest(), true, &DocxDocument::explainDrawing},
        {"endnotes", byType(theEndnotesType), byPath(theEndnotesPath), true, &DocxDocument::explainEndnotes},
        {"font table", byPath("/word/fontTable.xml"), byType(theFontTableType), true, &DocxDocument::explainFontTable},
        {"footnotes", byType(theFootnotesType), byPath(theFootnotesPath), true, &DocxDocument::explainFootnotes},
        {"footer", byType(theFooterType), noTest(), true, &DocxDocument::explainFooter},
        {"header", byType(theHeaderType), noTest(), true, &DocxDocument::explainHeader},
        {"relationships", byType(theRelationshipsType), noTest(), false, &DocxDocument::explainRelationships},
        {"numbering", byType(theNumberingType), noTest(), true, &DocxDocument::explainNumbering},
        {"theme", byType(theThemeType), noTest(), true, &DocxDocument::explainTheme},
        {"glossary document", byType(theGlossaryType), noTest(), true, &DocxDocument::explainGlossaryDocument},
        {"glossary settings", byPath("/word/glossary/settings.xml"), byType(theSettingsType), true,
         &DocxDocument::explainGlossarySettings},
        {"glossary font table", byPath("/word/glossary/fontTable.xml"), byType(theFontTableType), true,
         &DocxDocument::explainGlossaryFontTable},
        {"settings", byPath(theSettingsPath), byType(theSettingsType), true, &DocxDocument::explainSettings},
        {"web settings", byPath("/word/webSettings.xml"), byType(theWebSettingsType), true,
         &DocxDocument::explainWebSettings},
        {"styles", byType(theStylesType, theStylesWithEffectsType), noTest(), false, &DocxDocument::explainStyles},
    };
    return rows;
}

DocxDocument::DocxDocument(const primitive::LocalPathSPtr& path, const MergeOptions& options,
                           const ooxml::MergeOptions& packageOptions)
    : ooxml::OoxmlDocument(path), context_(boost::make_shared<DocxDocumentContext>(options, packageOptions)),
      shapetype_(boost::make_shared<Shapetype>()) {
    // The context must exist by now, since one of the directories is given it.
    init();
}

DocxDocument::~DocxDocument() = default;

void DocxDocument::init() {
    const ooxml::PartPathSPtr word = ooxml::PartPathFactory::create("word");
    directories_.push_back(boost::make_shared<ooxml::EmbeddingsDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::MediaDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::ActiveXBinDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::ActiveXDirectory>(word));
    // The one directory here that gets the context, in which processPartsDuringDocExplain later
    // stores the main theme's path.
    directories_.push_back(boost::make_shared<ooxml::ThemeMainDirectory>(word, context_));
    directories_.push_back(boost::make_shared<ooxml::ThemeDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DrawingBinaryDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DrawingVmlDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DrawingXmlDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::ChartColorsDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::ChartStyleDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::ChartChartDirectory>(word));
    // The custom XML directories take no "word" argument, as those parts lie at the root of the
    // package rather than under /word.
    directories_.push_back(boost::make_shared<ooxml::CustomXmlPropsDirectory>());
    directories_.push_back(boost::make_shared<ooxml::CustomXmlDirectory>());
    directories_.push_back(boost::make_shared<ooxml::DiagramsColorsDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DiagramsDataDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DiagramsDrawingDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DiagramsLayoutDirectory>(word));
    directories_.push_back(boost::make_shared<ooxml::DiagramsQuickstyleDirectory>(word));
}

// Works only once a shared pointer owns the document, so neither the constructor nor init may call
// it.
boost::shared_ptr<DocxDocument> DocxDocument::shared_from_this() {
    return boost::static_pointer_cast<DocxDocument>(orvek::Document::shared_from_this());
}

qv::ECode DocxDocument::getMetadata(orvek::ObjectSPtr& out) {
    // Filled at the end of explainDocxObject, so ask for it only after the document was explained.
    out = metadata_;
    return qv::ok;
}

qv::ECode DocxDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // A field result both legs changed: nobody explains it.
    if (object && object->descriptor() && object->descriptor() == FieldPartMixin::desc::preview)
        return qv::notInterested;
    // An object that is null or has no descriptor also comes here, as the test above lets it pass.
    return explainPackageObject(object, {desc::docxShapetypeItem, desc::docxShapetypeSet, desc::docxGroup}, out);
}

qv::ECode DocxDocument::explainWholeFile(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(explainDocxObject(object, out));
    return qv::ok;
}

qv::ECode DocxDocument::explainDocxObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    DocxMetadataPartial::Builder metadata;
    // Has to come before the test of shapetypeSet_, which is filled in
    // processPartsDuringDocExplain while the parts are worked through.
    QV_TRY(explainDocument(object, desc::docxGroup, metadata, context_, out));
    // The packing document reads the legs' templates from their metadata.
    if (shapetypeSet_)
        metadata.set_shapetypes(shapetypeSet_);
    // Reached only on success: a failed explain returns earlier and leaves metadata_ as it was.
    metadata_ = metadata.finalize();
    return qv::ok;
}

qv::ECode DocxDocument::packObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    // Uses the descriptor that explainDocxObject gave the document.
    return packPackageObject(merged, desc::docxGroup, out);
}

qv::ECode DocxDocument::packWholeFile(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    QV_TRY(packDocument(merged, gDocxUniquePartManager, "docx", context_, out));
    return qv::ok;
}

qv::ECode DocxDocument::explainPart(const ooxml::PartSPtr& part, orvek::ObjectSPtr& out) {
    // The table is tried for each part, so support for a new kind of part starts with a row there.
    return dispatchPart(dispatchTable(), part, out);
}

ooxml::OoxmlDocumentContextSPtr DocxDocument::packageContext() const {
    return context_;
}

// Goes from cheap to costly: content type and options first, then a search of the text, and a
// parse only when a header or footer reference stands before the last section. Only the parsed
// tree can lead to a refusal.
qv::ECode DocxDocument::checkPartBeforeMerge(const ooxml::PartPathSPtr& path,
                                             const ooxml::ContentTypeSPtr& contentType, const std::string& text) {
    // Tracked changes are refused first, or accepted before the check: both
    // are left to the merge.
    if (!contentType || contentType->value() != theMainDocumentType || context_->options().autoAcceptTrackChanges ||
        !mayOwnSectionHeaders(text))
        return qv::ok;
    primitive::Data::Builder bytes;
    *bytes.mutable_bytes() = text;
    xml::XmlDocSPtr doc;
    // A failed parse is turned into a null root instead of being returned, so that it does not
    // count as a refusal.
    xmlNode* const root = qv::isError(ooxml::PartBase::uncompress(path, bytes.finalize(), contentType, doc))
                              ? nullptr
                              : xmlDocGetRootElement(doc.get());
    if (!root || qv::isError(RevisionPartMixin::checkForTrackChanges(root, false))) {
        // The failure was recorded by the parse or the track-changes check. It is cleared because
        // this function reports success, and a leftover error would surface in a later, unrelated
        // step.
        qv::resetError();
        return qv::ok;
    }
    // The text search can hit words in ordinary content, so the sections are checked again on the
    // tree before the merge is refused.
    QV_TRY_MSG(ContentPartMixin::checkForMultipleSectionsWithHeadersOrFooters(root),
               ContentPartMixin::theOwnSectionsRefusal);
    return qv::ok;
}

qv::ECode DocxDocument::checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) {
    // A package that does not hold the main document at its usual path is not accepted as this
    // file type.
    QV_TRY(ooxml::checkPackageHolds(*reader_, theMainDocumentPath, files));
    return qv::ok;
}

// True for whatever no type or path below names, such as images. A row in the dispatch table does
// not decide it: web settings and extended properties have handlers and still give true.
bool DocxDocument::partIsCanonical(const ooxml::PartPathSPtr& path, const ooxml::ContentTypeSPtr& contentType) {
    const std::string type = contentType ? contentType->value() : std::string();
    const std::string name = path ? path->value() : std::string();
    // The settings list the special notes by their renumbered ids.
    if (type == theCommentsType || name == theCorePropertiesPath || type == theChartType ||
        name == theMainDocumentPath || name == theSettingsPath)
        return false;
    // The comments' companions are dropped with them, whatever the legs did.
    for (const char* companion : {theCommentsExtendedType, theCommentsIdsType, theCommentsExtensibleType}) {
        if (type == companion)
            return false;
    }
    // Styles and the glossary name lists by id: they are always explained,
    // so that they follow the renumbered numbering. The notes are always
    // renumbered, so that a reference names the very note its input had:
    // an edit of a note is then an edit of the paragraph holding its
    // reference, which another input's deletion of it meets.
    for (const char* other : {theChartShapesType, theFontTableType, theFooterType, theHeaderType, theNumberingType,
                              theRelationshipsType, theThemeType, theStylesType, theStylesWithEffectsType,
                              theGlossaryType, theFootnotesType, theEndnotesType}) {
        if (type == other)
            return false;
    }
    return true;
}

qv::ECode DocxDocument::registerAgencies(const ooxml::ContentTypeSPtr&, ooxml::PartPartial::Builder&) {
    // Word parts register nothing; the builder is left untouched.
    return qv::ok;
}

// No relationship is passed over, whatever its part or type.
bool DocxDocument::shouldIgnoreRelationship(const ooxml::PartSPtr&, const ooxml::RelationshipSPtr&) { return false; }

qv::ECode DocxDocument::processPartsDuringDocExplain(const PartsByName& parts,
                                                     const orvek::DependencyManagerSPtr& dependencies) {
    // A single pass over the parts does the reading and records the order for explaining them; the
    // steps after the loop rely on its results.
    for (const PartsByName::value_type& entry : parts) {
        const ooxml::PartSPtr& part = entry.second;
        // The flag is passed twice, as leave to extract templates and as leave to keep the parse.
        // Footnotes and endnotes pass false for both: they are only searched for ids, and their
        // bytes stay in place.
        const bool templates = hasPath(part, theMainDocumentPath) || isHeaderOrFooter(part);
        if (templates || hasPath(part, theFootnotesPath) || hasPath(part, theEndnotesPath))
            QV_TRY(readStoryPart(part, templates, templates));
        if (hasPath(part, theSettingsPath)) {
            // The notes handlers are given to the settings handler, so the
            // settings part is explained first.
            if (const ooxml::PartSPtr* endnotes = find(parts, theEndnotesPath))
                QV_TRY(dependencies->addDependency(part, *endnotes));
            if (const ooxml::PartSPtr* footnotes = find(parts, theFootnotesPath))
                QV_TRY(dependencies->addDependency(part, *footnotes));
            // Done for the settings part alone, whose parse is then kept like that of the story
            // parts.
            QV_TRY(readDefaultLocales(part));
        }
        // Headers, footers and notes remap their list references through
        // the numbering handler.
        if (isHeaderOrFooter(part) || hasPath(part, theFootnotesPath) || hasPath(part, theEndnotesPath)) {
            // The first argument is the part to be explained first, so numbering precedes the
            // parts that refer to it. A package without numbering needs no such order.
            if (const ooxml::PartSPtr* numbering = find(parts, theNumberingPath))
                QV_TRY(dependencies->addDependency(*numbering, part));
        }
        // So do styles and the glossary, the glossary's through its own numbering.
        if (hasType(part, theStylesType) || hasType(part, theStylesWithEffectsType) || hasType(part, theGlossaryType)) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: "/word/glossary/styles.xml" belongs to the glossary, "/word/styles.xml" does
            // not.
            const bool glossary = part->path()->value().rfind("/word/glossary/", 0) == 0;
            if (const ooxml::PartSPtr* numbering = find(parts, glossary ? theGlossaryNumberingPath : theNumberingPath))
                QV_TRY(dependencies->addDependency(*numbering, part));
        }
    }

    ooxml::PartPathSPtr mainTheme;
    // The theme is found through the main document's relationship rather than by file name, so its
    // number in the package does not matter.
    if (const ooxml::PartSPtr* relationships = find(parts, theMainRelationshipsPath)) {
        // Only borrowed: readRelationships sets the pointer to a list that this function does not
        // own.
        const std::vector<ooxml::RelationshipSPtr>* read = nullptr;
        QV_TRY(readRelationships(*relationships, read));
        if (const ooxml::RelationshipSPtr theme =
                ooxml::RelationshipManager::findRelationship(*read, ooxml::ThemePart::theRelationshipType))
            mainTheme = theme->targetPath();
    }
    // Called in either case; without a relationships part or a theme relationship the stored path
    // is null.
    context_->setMainThemePath(mainTheme);

    // Built after the loop, because readStoryPart appends to shapetypeItems_ during it. A document
    // without templates still gets a set, an empty one, so explainDocxObject finds one after each
    // successful pass.
    shapetypeSet_ = orvek::SetPartial::Builder()
                        .set_source(source())
                        .set_descriptor(desc::docxShapetypeSet)
                        .set_type(orvek::SetPartial::EType::completeConsolidation())
                        .set_values(shapetypeItems_)
                        .finalize();
    // The same set also goes to the object whose updateShapetypes puts the templates back before
    // their first use.
    shapetype_->setShapetypes(shapetypeSet_);
    return qv::ok;
}

// Works in stages so that a part is parsed only when needed: a text search decides, then ids are
// reserved, templates are taken out, and the parse is kept if the caller allows it.
qv::ECode DocxDocument::readStoryPart(const ooxml::PartSPtr& part, bool templates, bool keep) {
    // Only the base input's context gives ids when the result is packed.
    const bool reserve = source() == orvek::ObjectPartial::ESourceId::base();
    primitive::DataSPtr data;
    QV_TRY(part->obtainData(data));
    if (!data)
        return QV_FAIL(qv::null, "the story part gave no bytes");
    // Refers into data, which this function holds until it returns, so releasing the part's own
    // bytes below does no harm to it.
    const std::string& text = data->bytes();
    // A plain search that knows nothing of tags or prefixes. A false hit costs a parse, after
    // which the tree walks find nothing to take.
    const auto holds = [&text](const char* marker) { return text.find(marker) != std::string::npos; };
    // Narrows the caller's leave to parts that mention a template. The keep flag is not narrowed,
    // so a part parsed for its ids alone is still kept if allowed.
    templates = templates && holds("shapetype");
    // A header with a docPr and no template is therefore parsed in the base input but skipped in
    // the others, where reserve is false.
    const bool ids = reserve && (holds("docPr") || holds("OLEObject") || holds("control"));
    // Most parts hold neither: they are not parsed here. The main document
    // is, in every input, so that the inputs parse it side by side; its
    // handler takes the parse over.
    if (!templates && !ids && !(keep && hasPath(part, theMainDocumentPath)))
        return qv::ok;
    xml::XmlDocSPtr doc;
    QV_TRY(ooxml::PartBase::uncompress(part->path(), data, part->contentType(), doc));
    xmlNode* const root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    // Runs before the extraction, while the templates are still in the tree. If the highest
    // drawing id found is 17, the context gives 18 next.
    if (ids)
        ContentPartMixin::reserveIdsOf(root, context_);
    if (templates) {
        orvek::XmlBlob::Builder builder;
        // Each blob that extractShapetypes creates takes its source and descriptor from this
        // builder.
        builder.set_source(source()).set_descriptor(desc::docxShapetypeItem);
        // Changes the tree as well as the list: from here on doc no longer contains the templates.
        QV_TRY(Shapetype::extractShapetypes(doc, root, builder, shapetypeItems_));
    }
    // The part's handler explains this parse rather than parsing the part
    // again, and the text is not held beside it.
    if (keep) {
        // After an extraction the handler depends on this parse, because parsing the bytes again
        // would bring the templates back into the content.
        context_->keepParsedPart(part->path()->value(), doc);
        // Released only after the context has the parse, which then stands in for the text.
        part->releaseData();
    }
    return qv::ok;
}

qv::ECode DocxDocument::readDefaultLocales(const ooxml::PartSPtr& settings) {
    xml::XmlDocSPtr doc;
    // Uses the part's own parse, not the uncompress call that the story parts go through.
    QV_TRY(settings->getXmlDoc(doc));
    // The locales are written straight into the shared context, so they are there before any
    // handler asks for them.
    QV_TRY(SettingsPart::getFontDefaults(doc, context_->mutableDefaultLocales()));
    // The settings handler explains this parse rather than parsing the part
    // again, and the text is not held beside it.
    context_->keepParsedPart(settings->path()->value(), doc);
    // As with the story parts, the bytes go only once the parse has been handed to the context.
    settings->releaseData();
    return qv::ok;
}

} // namespace docx
