/*
 * Decides which parts of a package belong to the shared folders and what they are called in the
 * merged output. Each constructor hands its folder, content type, descriptors and naming rule to a
 * common base, which stores them in the fields that PartDirectory works with. Later
 * itemPathForIndex turns an entry's position into an output path, using the offset options of the
 * document context, so that context must be set first. The main theme has a directory of its own
 * with a fixed name; moving it into the theme set changes where the theme numbers start, so the
 * move has to come before theme paths are asked for. Charts also pass through ChartPart on loading
 * and saving.
 */
#include "open_xml/directory/common/common_directories.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "open_xml/object/content_type.h"
#include "open_xml/part/common/chart_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/common/theme_part.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/set.h"

namespace ooxml {

// The header's extern declaration gives this constant external linkage. Inside the unnamed
// namespace below it would be a different object and the declared one would have no definition.
const char theFilename[] = "theme1.xml";

namespace {

using orvek::DescriptorFactory;

// Called while the static content type constants below are initialized, so it must not rely on
// objects that another source file sets up dynamically.
ContentTypeSPtr type(const char* text) { return ContentTypeFactory::create(text); }

// Ends in a slash so that the diagram directories can append the last word of their relationship
// type. They wrap it in std::string first, because two character arrays cannot be joined with a
// plus sign.
const char theOfficeRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// With the root "word" and the folder "/media/" the result is "/word/media/"; with a null root it
// is the folder alone, as for "/customXml/". The folder must begin and end with a slash, since
// file names are later appended to it directly.
PartPathSPtr folderPath(const PartPathSPtr& root, const char* folder) {
    return PartPathFactory::create(root ? "/" + root->value() + folder : std::string(folder));
}

} // namespace

// The fields set in the body belong to the base class, so they cannot stand in the initializer
// list. The content type and the item descriptor may be null: directories that pass no content
// type do not narrow their folder to one type here.
NumberedPartDirectory::NumberedPartDirectory(const PartPathSPtr& root, const char* folder, const Naming& naming,
                                             const ContentTypeSPtr& contentType,
                                             const orvek::DescriptorSPtr& complex,
                                             const orvek::DescriptorSPtr& item, const orvek::DescriptorSPtr& set,
                                             CollectionType type)
    : naming_(naming) {
    collectionType_ = type;
    complexDescriptor_ = complex;
    itemDescriptor_ = item;
    collectionDescriptor_ = set;
    setContentType(contentType);
    setPath(folderPath(root, folder));
}

// Names an entry by its position and not by its old number, so gaps and repeated numbers from the
// input vanish. On failure out is left as it was.
qv::ECode NumberedPartDirectory::itemPathForIndex(const PartPathSPtr& path, std::size_t index, PartPathSPtr& out) {
    if (!documentContext_)
        return QV_FAIL(qv::null, "the directory has no document context to number its entries by");
    // The options bound the offset far below overflow.
    const std::int64_t offset = documentContext_->packageOptions().*naming_.offset;
    // With an offset of 10, the entry at index 2 gets 10 + 2 + 1 = 13. The cast keeps the value
    // because parsing refuses negative offsets.
    const std::uint64_t number = static_cast<std::uint64_t>(offset) + index + firstIndex_;
    // Without a stem the incoming path is the starting point and path_ is not used: image7.png at
    // index 0 becomes image1.png when the offset is 0.
    if (!naming_.stem) {
        out = path->replaceFilenameIndex(PartPath::fromLeadingDot, number);
        return qv::ok;
    }
    // Only the extension of the old name survives in this branch. For a chart with number 3 under
    // "word" the parts join to "/word/charts/" + "chart" + "3" + ".xml"; an entry without an
    // extension ends after the number.
    const primitive::FileExtensionSPtr extension = path->extension(PartPath::fromLeadingDot);
    out = PartPathFactory::create(path_->value() + naming_.stem + std::to_string(number) +
                                  (extension ? extension->value() : std::string()));
    return qv::ok;
}

// Embeddings, media and ActiveX data.

const orvek::DescriptorSPtr EmbeddingsDirectory::desc::item = DescriptorFactory::create("embeddings item");
const orvek::DescriptorSPtr EmbeddingsDirectory::desc::set = DescriptorFactory::create("embeddings set");

// The descriptor called item is passed in the place of the complex one, and the real item
// descriptor stays null. Media, ActiveX data and binary drawings are set up in the same way, so
// mind the argument order when changing one of them.
EmbeddingsDirectory::EmbeddingsDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/embeddings/", {nullptr, &MergeOptions::embeddingsFilesIdOffset},
                            ContentTypeSPtr(), desc::item, orvek::DescriptorSPtr(), desc::set) {}

const orvek::DescriptorSPtr MediaDirectory::desc::item = DescriptorFactory::create("media item");
const orvek::DescriptorSPtr MediaDirectory::desc::set = DescriptorFactory::create("media set");

// All media share one count whatever their names: image5.png and video9.mp4 at indexes 0 and 1
// become image1.png and video2.mp4.
MediaDirectory::MediaDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/media/", {nullptr, &MergeOptions::mediaFilesIdOffset}, ContentTypeSPtr(),
                            desc::item, orvek::DescriptorSPtr(), desc::set) {}

// The type differs from ActiveXDirectory's only by the missing "+xml", and that is what separates
// the two directories, which share a folder and an offset option.
const ContentTypeSPtr ActiveXBinDirectory::contentType = type("application/vnd.ms-office.activeX");
const orvek::DescriptorSPtr ActiveXBinDirectory::desc::item = DescriptorFactory::create("active x bin item");
const orvek::DescriptorSPtr ActiveXBinDirectory::desc::set = DescriptorFactory::create("active x bin set");

ActiveXBinDirectory::ActiveXBinDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/activeX/", {nullptr, &MergeOptions::activeXFilesIdOffset}, contentType,
                            desc::item, orvek::DescriptorSPtr(), desc::set) {}

// Directories of one XML content type and a fixed stem.
#define DOVETEL_DIRECTORY_DEFINITIONS(Name, text, contentTypeText, folder, stem, offsetOption)          \
    const ContentTypeSPtr Name::contentType = type(contentTypeText);                                \
    const orvek::DescriptorSPtr Name::desc::complex = DescriptorFactory::create(text " complex");   \
    const orvek::DescriptorSPtr Name::desc::item = DescriptorFactory::create(text " item");         \
    const orvek::DescriptorSPtr Name::desc::set = DescriptorFactory::create(text " set");           \
    Name::Name(const PartPathSPtr& root)                                                            \
        : NumberedPartDirectory(root, folder, {stem, &MergeOptions::offsetOption}, contentType,     \
                                desc::complex, desc::item, desc::set) {}

// The macro defines the constants and the constructor together. Having a stem, these entries lose
// their old names: number 4 is written as activeX4 plus the old extension. Unlike the data
// directory above, it passes a real item descriptor.
DOVETEL_DIRECTORY_DEFINITIONS(ActiveXDirectory, "active x", "application/vnd.ms-office.activeX+xml", "/activeX/",
                              "activeX", activeXFilesIdOffset)

// Themes.

const orvek::DescriptorSPtr ThemeMainDirectory::desc::complex = DescriptorFactory::create("theme main complex");
const orvek::DescriptorSPtr ThemeMainDirectory::desc::item = DescriptorFactory::create("theme main item");
const orvek::DescriptorSPtr ThemeMainDirectory::desc::set = DescriptorFactory::create("theme main set");

// Derives from PartDirectory directly and so fills the base fields itself. It sets no content
// type, since the path alone identifies the main theme.
ThemeMainDirectory::ThemeMainDirectory(const PartPathSPtr& root, OoxmlDocumentContextSPtr context)
    : context_(std::move(context)) {
    // A singleton collection is a dictionary and not a set, which is the form that
    // ThemeDirectory::addEntryFromSingleton checks for.
    collectionType_ = CollectionType::singleton();
    complexDescriptor_ = desc::complex;
    itemDescriptor_ = desc::item;
    collectionDescriptor_ = desc::set;
    setPath(folderPath(root, "/theme/"));
}

// Replaces the base check altogether, so neither folder nor content type counts. The path is read
// from the context at each call, so one that is set after construction still takes effect. A
// missing context, theme path, part or part path gives false.
bool ThemeMainDirectory::isEntryPart(const PartSPtr& part) const {
    const PartPathSPtr mainTheme = context_ ? context_->mainThemePath() : PartPathSPtr();
    return mainTheme && part && part->path() && part->path()->isEqual(*mainTheme);
}

// Index and old path are ignored, so every call gives the same name; that works because the
// collection holds a single entry. A main theme read from another folder is thereby written to the
// theme folder.
qv::ECode ThemeMainDirectory::itemPathForIndex(const PartPathSPtr&, std::size_t, PartPathSPtr& out) {
    out = PartPathFactory::create(path_->value() + theFilename);
    return qv::ok;
}

const orvek::DescriptorSPtr ThemeDirectory::desc::themeComplex = DescriptorFactory::create("theme complex");
const orvek::DescriptorSPtr ThemeDirectory::desc::themeSet = DescriptorFactory::create("theme set");

// The item descriptor is the theme part's own, defined in another source file, so no
// ThemeDirectory may be constructed during static initialization.
ThemeDirectory::ThemeDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/theme/", {"theme", &MergeOptions::themeFilesIdOffset}, ContentTypeSPtr(),
                            desc::themeComplex, ThemePart::desc::theme, desc::themeSet) {
    // Leaves number 1 to the main theme: with an offset of 0 the entries become theme2.xml,
    // theme3.xml and so on.
    firstIndex_ = 2;
}

// Everything is checked before anything changes, so after an error both collections and the
// numbering are as before. The descriptors matter as much as the kinds, because other dictionaries
// and sets would pass the first tests.
qv::ECode ThemeDirectory::addEntryFromSingleton(orvek::ObjectSPtr& singleton, orvek::ObjectSPtr& collection) {
    if (!singleton || !collection || !orvek::ObjectFactory::isA(singleton, orvek::DictionaryPartial::staticInprocId()) ||
        !orvek::ObjectFactory::isA(collection, orvek::SetPartial::staticInprocId()) ||
        singleton->descriptor() != ThemeMainDirectory::desc::set || collection->descriptor() != desc::themeSet)
        return QV_FAIL(qv::unexpected, nullptr);
    const orvek::DictionarySPtr dictionary = orvek::DictionaryPartial::downcast(singleton);
    // No main theme to move is no error: the collections stay as they are and numbering still
    // starts at 2.
    if (dictionary->pairs().size() != 1 || !dictionary->pairs().front())
        return qv::ok;

    // The changes are made on builders, and the caller's two references are replaced only when
    // both are complete.
    orvek::SetPartial::Builder themes(*orvek::SetPartial::downcast(collection));
    // Only the pair's value moves, as a set has no keys. It must go to the front, because the
    // position decides the number.
    themes.mutable_values()->insert(themes.mutable_values()->begin(), dictionary->pairs().front()->value());
    orvek::DictionaryPartial::Builder emptied(*dictionary);
    emptied.mutable_pairs()->clear();
    collection = themes.finalize();
    singleton = emptied.finalize();
    // The other themes have moved up by one index, so starting one lower keeps their numbers: a
    // theme at index 0 had 2 + 0, and at index 1 it has 1 + 1. With an offset of 0 the main theme
    // still gets number 1. Nothing here sets the start back to 2.
    firstIndex_ = 1;
    return qv::ok;
}

// Drawings: the three directories split the folder by content type.

const orvek::DescriptorSPtr DrawingBinaryDirectory::desc::drawingComplex =
    DescriptorFactory::create("drawing binary complex");
const orvek::DescriptorSPtr DrawingBinaryDirectory::desc::drawingSet = DescriptorFactory::create("drawing binary set");

DrawingBinaryDirectory::DrawingBinaryDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/drawings/", {nullptr, &MergeOptions::drawingFilesIdOffset},
                            ContentTypeSPtr(), desc::drawingComplex, orvek::DescriptorSPtr(), desc::drawingSet) {}

// Takes what the other two drawing directories leave over, so a further drawing type with its own
// directory must be excluded here too. The base check comes first because the part is dereferenced
// after it.
bool DrawingBinaryDirectory::isEntryPart(const PartSPtr& part) const {
    return PartDirectory::isEntryPart(part) && !DrawingVmlDirectory::contentType->isEqual(part->contentType()) &&
           !DrawingXmlDirectory::contentType->isEqual(part->contentType());
}

// The VML drawing is no XML part of its own: no item descriptor.
const ContentTypeSPtr DrawingVmlDirectory::contentType =
    type("application/vnd.openxmlformats-officedocument.vmlDrawing");
const orvek::DescriptorSPtr DrawingVmlDirectory::desc::complex = DescriptorFactory::create("drawing vml complex");
// Default-constructed and so null; it lets the constructor pass the same three constants as its
// siblings.
const orvek::DescriptorSPtr DrawingVmlDirectory::desc::item;
const orvek::DescriptorSPtr DrawingVmlDirectory::desc::set = DescriptorFactory::create("drawing vml set");

// No stem is given, so a VML drawing keeps the front of its old name and only its number changes.
DrawingVmlDirectory::DrawingVmlDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/drawings/", {nullptr, &MergeOptions::drawingFilesIdOffset}, contentType,
                            desc::complex, desc::item, desc::set) {}

const ContentTypeSPtr DrawingXmlDirectory::contentType =
    type("application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml");
const orvek::DescriptorSPtr DrawingXmlDirectory::desc::complex = DescriptorFactory::create("drawing xml complex");
const orvek::DescriptorSPtr DrawingXmlDirectory::desc::item = DescriptorFactory::create("drawing xml item");
const orvek::DescriptorSPtr DrawingXmlDirectory::desc::set = DescriptorFactory::create("drawing xml set");

// All three drawing directories use the same offset option but count their own entries from index
// 0, so one number can occur in each of them.
DrawingXmlDirectory::DrawingXmlDirectory(const PartPathSPtr& root)
    : NumberedPartDirectory(root, "/drawings/", {nullptr, &MergeOptions::drawingFilesIdOffset}, contentType,
                            desc::complex, desc::item, desc::set) {}

// Charts.

DOVETEL_DIRECTORY_DEFINITIONS(ChartColorsDirectory, "chart colors", "application/vnd.ms-office.chartcolorstyle+xml",
                              "/charts/", "colors", chartFilesIdOffset)
DOVETEL_DIRECTORY_DEFINITIONS(ChartStyleDirectory, "chart style", "application/vnd.ms-office.chartstyle+xml",
                              "/charts/", "style", chartFilesIdOffset)
DOVETEL_DIRECTORY_DEFINITIONS(ChartChartDirectory, "chart chart",
                              "application/vnd.openxmlformats-officedocument.drawingml.chart+xml", "/charts/", "chart",
                              chartFilesIdOffset)

qv::ECode ChartChartDirectory::loadXmlPartEntryPreprocess(const PartSPtr&, const PartMap&, xml::XmlElementSPtr root) {
    // The check must come before root is dereferenced for its node.
    if (!root)
        return QV_FAIL(qv::null, "the chart has no root element");
    // An error from the cleaning is passed on to the caller, so the chart is not reported as
    // loaded.
    QV_TRY(ChartPart::clean(root->node()));
    return qv::ok;
}

qv::ECode ChartChartDirectory::saveXmlPartRelEntryPostprocess(const PartPathSPtr&, std::vector<RelationshipSPtr>&,
                                                              OoxmlDocumentContextSPtr, xml::XmlElementSPtr root) {
    // The same condition as on loading. Relationships, output path and context play no part here,
    // so the list is handed back unchanged.
    if (!root)
        return QV_FAIL(qv::null, "the chart has no root element");
    QV_TRY(ChartPart::restoreDateSystem(root->node()));
    return qv::ok;
}

// Custom XML, at the package root.

#define DOVETEL_CUSTOM_XML_DEFINITIONS(Name, text, contentTypeText, stem)                              \
    const ContentTypeSPtr Name::contentType = type(contentTypeText);                                \
    const orvek::DescriptorSPtr Name::desc::complex = DescriptorFactory::create(text " complex");   \
    const orvek::DescriptorSPtr Name::desc::item = DescriptorFactory::create(text " item");         \
    const orvek::DescriptorSPtr Name::desc::set = DescriptorFactory::create(text " set");           \
    Name::Name()                                                                                    \
        : NumberedPartDirectory(PartPathSPtr(), "/customXml/",                                      \
                                {stem, &MergeOptions::customXmlFilesIdOffset}, contentType,         \
                                desc::complex, desc::item, desc::set) {}

// The null root puts both custom XML directories at "/customXml/", and they share one offset
// option. With an offset of 3 the first entries are itemProps4 and item4, so the stems are what
// keep their names apart.
DOVETEL_CUSTOM_XML_DEFINITIONS(CustomXmlPropsDirectory, "custom xml props",
                               "application/vnd.openxmlformats-officedocument.customXmlProperties+xml", "itemProps")
DOVETEL_CUSTOM_XML_DEFINITIONS(CustomXmlDirectory, "custom xml", "application/xml", "item")

// Diagrams.

#define DOVETEL_DIAGRAMS_DEFINITIONS(Name, text, contentTypeText, stem, relationshipType)              \
    DOVETEL_DIRECTORY_DEFINITIONS(Name, text, contentTypeText, "/diagrams/", stem, diagramsFilesIdOffset) \
    const RelationshipTypeSPtr Name::theRelationshipType = RelationshipTypeFactory::create(relationshipType);

DOVETEL_DIAGRAMS_DEFINITIONS(DiagramsColorsDirectory, "diagrams colors",
                             "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml", "colors",
                             std::string(theOfficeRelationships) + "diagramColors")
DOVETEL_DIAGRAMS_DEFINITIONS(DiagramsDataDirectory, "diagrams data",
                             "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml", "data",
                             std::string(theOfficeRelationships) + "diagramData")
DOVETEL_DIAGRAMS_DEFINITIONS(DiagramsDrawingDirectory, "diagrams drawing",
                             "application/vnd.ms-office.drawingml.diagramDrawing+xml", "drawing",
                             "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing")
DOVETEL_DIAGRAMS_DEFINITIONS(DiagramsLayoutDirectory, "diagrams layout",
                             "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml", "layout",
                             std::string(theOfficeRelationships) + "diagramLayout")
DOVETEL_DIAGRAMS_DEFINITIONS(DiagramsQuickstyleDirectory, "diagrams quickStyle",
                             "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml",
                             "quickStyle", std::string(theOfficeRelationships) + "diagramQuickStyle")

} // namespace ooxml
