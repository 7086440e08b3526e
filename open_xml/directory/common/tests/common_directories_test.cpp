// The shared part folders: which directory claims a part, what the entry at
// an index of the merged collection is named, the chart cleaning hooks and
// the folding of the main theme into the theme set.

#include "open_xml/directory/common/common_directories.h"

#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/tests/relationship_test_support.h"
#include "open_xml/part/common/theme_part.h"
#include "open_xml/part/xml_part.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/set.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <stdexcept>

namespace common_directories_test {

using namespace ooxml;
using orvek::BlobSPtr;
using orvek::ObjectSPtr;

// The content type of the parts that chartPart builds and of the chart row in ClaimRules, so the
// loading tests feed the chart directory parts of the type it is shown to claim.
const char theChartType[] = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
// Bound to the prefix c by chartXml. The expected texts are compared as strings, so prefix and
// namespace have to match between input and expectation.
const char theChartNs[] = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// Takes a bare root such as "word" as well as a full part name. The claim rows show that a
// directory built on path("word") takes parts under /word/.
PartPathSPtr path(const std::string& text) { return PartPathFactory::create(text); }

// The 19 directories of a package, in claim order, with their class names.
struct Catalogue {
    // Runs parallel to names: the directory at index i has its name at index i. Whatever appends
    // to one has to append to the other, or claimant and operator[] answer with the wrong
    // directory.
    std::vector<PartDirectorySPtr> directories;
    std::vector<std::string> names;
    // Built in the initializer list, so it exists before the constructor body stores the main
    // theme in it and hands it to the directories.
    OoxmlDocumentContextSPtr context;

    // The options are command-line arguments of the package options.
    explicit Catalogue(const std::string& rootText, const std::string& mainTheme = std::string(),
                       const std::vector<std::string>& options = {})
        : context(ooxmltest::packageContext(options)) {
        // Without a main theme the context is left without a path, as for the presentation
        // catalogue, where theme1.xml and theme2.xml both go to the plain theme directory.
        if (!mainTheme.empty())
            context->setMainThemePath(path(mainTheme));
        const PartPathSPtr root = path(rootText);
        // The order of these calls is the order in which claimant asks. Moving a line can change
        // the result for a part that two directories would accept.
        add<EmbeddingsDirectory>("Embeddings", root);
        add<MediaDirectory>("Media", root);
        add<ActiveXBinDirectory>("ActiveXBin", root);
        add<ActiveXDirectory>("ActiveX", root);
        // Takes the context besides the root, so it cannot go through add. Directory and name are
        // appended by hand, in step.
        directories.push_back(boost::make_shared<ThemeMainDirectory>(root, context));
        names.push_back("ThemeMain");
        add<ThemeDirectory>("Theme", root);
        add<DrawingBinaryDirectory>("DrawingBinary", root);
        add<DrawingVmlDirectory>("DrawingVml", root);
        add<DrawingXmlDirectory>("DrawingXml", root);
        add<ChartColorsDirectory>("ChartColors", root);
        add<ChartStyleDirectory>("ChartStyle", root);
        add<ChartChartDirectory>("ChartChart", root);
        // The two custom XML directories take no root, because their folder lies at the package
        // root. That is why /word/customXml/item1.xml is expected to have no claimant.
        directories.push_back(boost::make_shared<CustomXmlPropsDirectory>());
        names.push_back("CustomXmlProps");
        directories.push_back(boost::make_shared<CustomXmlDirectory>());
        names.push_back("CustomXml");
        add<DiagramsColorsDirectory>("DiagramsColors", root);
        add<DiagramsDataDirectory>("DiagramsData", root);
        add<DiagramsDrawingDirectory>("DiagramsDrawing", root);
        add<DiagramsLayoutDirectory>("DiagramsLayout", root);
        add<DiagramsQuickstyleDirectory>("DiagramsQuickstyle", root);
        // Every directory shares the one context. The offset options given to the constructor
        // reach the naming code by this route.
        for (const PartDirectorySPtr& directory : directories)
            directory->setDocumentContext(context);
    }

    template <class Directory>
    void add(const char* name, const PartPathSPtr& root) {
        // Serves the directories whose constructor needs just the root. Both lists grow together
        // here.
        directories.push_back(boost::make_shared<Directory>(root));
        names.push_back(name);
    }

    // The first directory that claims the part; "" when none does.
    std::string claimant(const PartSPtr& part) const {
        // Stops at the first match, so a result tells who comes first and not that later
        // directories would refuse the part.
        for (std::size_t i = 0; i < directories.size(); ++i) {
            if (directories[i]->isEntryPart(part))
                return names[i];
        }
        return std::string();
    }

    // Looks a directory up by its catalogue name. An unknown name throws, so a misspelt table row
    // ends the test with that name instead of touching a missing directory.
    PartDirectory& operator[](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return *directories[i];
        }
        throw std::out_of_range(name);
    }
};

// Asks the whole catalogue about one part per row, with the type and folder varied separately. The
// subfolder rows, such as /word/media/sub/image1.png, show that just the direct children of a
// folder are claimed.
TEST(CommonDirectoriesTest, ClaimRules) {
    struct Row {
        const char* path;
        const char* contentType;
        // An empty string stands for a part that no directory claims, matching what claimant
        // returns then.
        const char* claimant;
    };
    const Row rows[] = {
        {"/word/media/image1.png", "image/png", "Media"},
        {"/word/media/clip.wmv", "video/x-ms-wmv", "Media"},
        {"/word/media/sub/image1.png", "image/png", ""},
        {"/word/embeddings/oleObject1.bin", "application/vnd.openxmlformats-officedocument.oleObject", "Embeddings"},
        {"/word/activeX/activeX1.bin", "application/vnd.ms-office.activeX", "ActiveXBin"},
        {"/word/activeX/activeX1.xml", "application/vnd.ms-office.activeX+xml", "ActiveX"},
        {"/word/activeX/other.dat", "application/octet-stream", ""},
        {"/word/theme/theme3.xml", "application/vnd.openxmlformats-officedocument.theme+xml", "ThemeMain"},
        {"/word/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml", "Theme"},
        {"/word/theme/sub/theme3.xml", "application/vnd.openxmlformats-officedocument.theme+xml", ""},
        {"/word/drawings/vmlDrawing1.vml", "application/vnd.openxmlformats-officedocument.vmlDrawing", "DrawingVml"},
        {"/word/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml",
         "DrawingXml"},
        {"/word/drawings/image1.emf", "image/x-emf", "DrawingBinary"},
        {"/word/drawings/sub/image1.emf", "image/x-emf", ""},
        {"/word/charts/chart1.xml", theChartType, "ChartChart"},
        {"/word/charts/colors1.xml", "application/vnd.ms-office.chartcolorstyle+xml", "ChartColors"},
        {"/word/charts/style1.xml", "application/vnd.ms-office.chartstyle+xml", "ChartStyle"},
        {"/word/charts/chart1.bin", "application/octet-stream", ""},
        {"/customXml/item1.xml", "application/xml", "CustomXml"},
        {"/customXml/itemProps1.xml", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml",
         "CustomXmlProps"},
        {"/word/customXml/item1.xml", "application/xml", ""},
        {"/word/diagrams/colors1.xml", "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml",
         "DiagramsColors"},
        {"/word/diagrams/data1.xml", "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml",
         "DiagramsData"},
        {"/word/diagrams/drawing1.xml", "application/vnd.ms-office.drawingml.diagramDrawing+xml", "DiagramsDrawing"},
        {"/word/diagrams/layout1.xml", "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml",
         "DiagramsLayout"},
        {"/word/diagrams/quickStyle1.xml", "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml",
         "DiagramsQuickstyle"},
        {"/ppt/media/image1.png", "image/png", ""},
        {"/word/charts/_rels/chart1.xml.rels", "application/vnd.openxmlformats-package.relationships+xml", ""},
    };
    // The main theme is theme3.xml here, so that file goes to ThemeMain and theme1.xml to Theme.
    // The stored path decides, not the number in the name.
    Catalogue word("word", "/word/theme/theme3.xml");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // claimant returns a std::string, so the comparison with the row's character pointer is by
        // text.
        EXPECT_EQ(row.claimant, word.claimant(ooxmltest::makePart(row.path, row.contentType, "")));
    }

    // The presentation folders; the main theme decides nothing without a path.
    Catalogue ppt("ppt");
    // The same folders under another root: /word/media/image1.png, which the first catalogue gives
    // to Media, has no claimant here, while /customXml/item1.xml is still claimed.
    const std::pair<const char*, const char*> pptRows[] = {
        {"/ppt/media/image1.png", "Media"},
        {"/ppt/theme/theme1.xml", "Theme"},
        {"/ppt/theme/theme2.xml", "Theme"},
        {"/customXml/item1.xml", "CustomXml"},
        {"/word/media/image1.png", ""},
    };
    for (const auto& row : pptRows) {
        SCOPED_TRACE(row.first);
        // The std::string makes this a comparison of text and not of pointers. Rows other than
        // CustomXml get image/png, the theme rows too, so those also show that the theme directory
        // goes by the folder and not by the content type.
        const char* type = row.second == std::string("CustomXml") ? "application/xml" : "image/png";
        EXPECT_EQ(row.second, ppt.claimant(ooxmltest::makePart(row.first, type, "")));
    }

    // The drawing folder splits the same way whichever drawing directory asks first.
    const PartSPtr vml = ooxmltest::makePart("/word/drawings/vmlDrawing1.vml",
                                             "application/vnd.openxmlformats-officedocument.vmlDrawing", "");
    const PartSPtr shapes = ooxmltest::makePart(
        "/word/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml", "");
    // These four ask the directories directly, past the claim order. The last one adds what the
    // table cannot show: DrawingXml comes after DrawingVml in the catalogue, so claimant would not
    // notice if it accepted the VML part too.
    EXPECT_FALSE(word["DrawingBinary"].isEntryPart(vml));
    EXPECT_FALSE(word["DrawingBinary"].isEntryPart(shapes));
    EXPECT_FALSE(word["DrawingVml"].isEntryPart(shapes));
    EXPECT_FALSE(word["DrawingXml"].isEntryPart(vml));
}

// Each directory knows its own descriptors, and no two share a collection descriptor.
TEST(CommonDirectoriesTest, DescriptorsIdentifyTheirDirectory) {
    // Needs no main theme path, since the descriptors are static members of the directory classes.
    Catalogue word("word");
    // Entry descriptor, collection descriptor and, for XML parts, item descriptor.
    const std::vector<std::pair<std::string, std::vector<orvek::DescriptorSPtr>>> rows = {
        {"Embeddings", {EmbeddingsDirectory::desc::item, EmbeddingsDirectory::desc::set}},
        {"Media", {MediaDirectory::desc::item, MediaDirectory::desc::set}},
        {"ActiveXBin", {ActiveXBinDirectory::desc::item, ActiveXBinDirectory::desc::set}},
        {"ActiveX", {ActiveXDirectory::desc::complex, ActiveXDirectory::desc::set, ActiveXDirectory::desc::item}},
        {"ThemeMain",
         {ThemeMainDirectory::desc::complex, ThemeMainDirectory::desc::set, ThemeMainDirectory::desc::item}},
        {"Theme", {ThemeDirectory::desc::themeComplex, ThemeDirectory::desc::themeSet, ThemePart::desc::theme}},
        {"DrawingBinary", {DrawingBinaryDirectory::desc::drawingComplex, DrawingBinaryDirectory::desc::drawingSet}},
        {"DrawingVml", {DrawingVmlDirectory::desc::complex, DrawingVmlDirectory::desc::set}},
        {"DrawingXml",
         {DrawingXmlDirectory::desc::complex, DrawingXmlDirectory::desc::set, DrawingXmlDirectory::desc::item}},
        {"ChartColors",
         {ChartColorsDirectory::desc::complex, ChartColorsDirectory::desc::set, ChartColorsDirectory::desc::item}},
        {"ChartStyle",
         {ChartStyleDirectory::desc::complex, ChartStyleDirectory::desc::set, ChartStyleDirectory::desc::item}},
        {"ChartChart",
         {ChartChartDirectory::desc::complex, ChartChartDirectory::desc::set, ChartChartDirectory::desc::item}},
        {"CustomXmlProps",
         {CustomXmlPropsDirectory::desc::complex, CustomXmlPropsDirectory::desc::set,
          CustomXmlPropsDirectory::desc::item}},
        {"CustomXml",
         {CustomXmlDirectory::desc::complex, CustomXmlDirectory::desc::set, CustomXmlDirectory::desc::item}},
        {"DiagramsColors",
         {DiagramsColorsDirectory::desc::complex, DiagramsColorsDirectory::desc::set,
          DiagramsColorsDirectory::desc::item}},
        {"DiagramsData",
         {DiagramsDataDirectory::desc::complex, DiagramsDataDirectory::desc::set, DiagramsDataDirectory::desc::item}},
        {"DiagramsDrawing",
         {DiagramsDrawingDirectory::desc::complex, DiagramsDrawingDirectory::desc::set,
          DiagramsDrawingDirectory::desc::item}},
        {"DiagramsLayout",
         {DiagramsLayoutDirectory::desc::complex, DiagramsLayoutDirectory::desc::set,
          DiagramsLayoutDirectory::desc::item}},
        {"DiagramsQuickstyle",
         {DiagramsQuickstyleDirectory::desc::complex, DiagramsQuickstyleDirectory::desc::set,
          DiagramsQuickstyleDirectory::desc::item}},
    };
    // Ties this table to the catalogue: a directory added there without a row here, or the other
    // way round, stops the test before the loop.
    ASSERT_EQ(word.directories.size(), rows.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        PartDirectory& directory = word[row.first];
        // Descriptors are matched by identity, so it takes the very object of the directory class
        // and not an equal text.
        EXPECT_TRUE(directory.isEntryDescriptor(row.second[0]));
        // The collection descriptor must not pass for an entry, or a whole collection could be
        // taken for one of its members.
        EXPECT_FALSE(directory.isEntryDescriptor(row.second[1]));
        // Rows with two descriptors have no separate item descriptor to check.
        if (row.second.size() > 2) {
            EXPECT_TRUE(directory.isEntryDescriptor(row.second[2]));
        }
        // The package document finds a directory by its collection descriptor.
        std::size_t index = 0;
        // findDirectory returns the first directory with the given collection descriptor. If two
        // shared one, the later row would get the earlier index and fail the name comparison
        // below. On failure index would stay 0 and point to Embeddings, hence the ASSERT.
        ASSERT_EQ(qv::ok, PartDirectory::findDirectory(word.directories, row.second[1], index));
        EXPECT_EQ(row.first, word.names[index]);
    }
}

// Output names of the entry at an index, offsets from the ooxml.debug options.
TEST(CommonDirectoriesTest, OutputNames) {
    struct Row {
        const char* directory;
        const char* oldPath;
        // Counts from 0, while the numbers in the names start at 1, or at 2 for the plain themes.
        std::size_t index;
        const char* expected;
    };
    // Without offsets the number is index + 1: chart7.xml at index 2 becomes chart3.xml. The stem
    // is kept and gets a number if it had none (logo.png to logo1.png), and the extension goes to
    // lower case. Plain themes start at 2, since theme1.xml belongs to the main theme, which gets
    // that name at index 4 as well.
    const Row plain[] = {
        {"ChartChart", "/word/charts/chart7.xml", 2, "/word/charts/chart3.xml"},
        {"ChartColors", "/word/charts/colors4.xml", 0, "/word/charts/colors1.xml"},
        {"Media", "/word/media/image12.JPEG", 4, "/word/media/image5.jpeg"},
        {"Media", "/word/media/logo.png", 0, "/word/media/logo1.png"},
        {"Embeddings", "/word/embeddings/Microsoft_Excel_Worksheet3.xlsx", 1,
         "/word/embeddings/Microsoft_Excel_Worksheet2.xlsx"},
        {"ActiveX", "/word/activeX/activeX5.xml", 0, "/word/activeX/activeX1.xml"},
        {"ActiveXBin", "/word/activeX/activeX5.bin", 1, "/word/activeX/activeX2.bin"},
        {"ThemeMain", "/word/theme/theme3.xml", 0, "/word/theme/theme1.xml"},
        {"ThemeMain", "/word/theme/mainTheme.xml", 4, "/word/theme/theme1.xml"},
        {"Theme", "/word/theme/theme1.xml", 0, "/word/theme/theme2.xml"},
        {"Theme", "/word/theme/theme9.xml", 1, "/word/theme/theme3.xml"},
        {"DrawingVml", "/word/drawings/vmlDrawing7.vml", 0, "/word/drawings/vmlDrawing1.vml"},
        {"DrawingXml", "/word/drawings/drawing7.xml", 1, "/word/drawings/drawing2.xml"},
        {"DrawingBinary", "/word/drawings/image3.EMF", 0, "/word/drawings/image1.emf"},
        {"CustomXml", "/customXml/item5.xml", 1, "/customXml/item2.xml"},
        {"CustomXmlProps", "/customXml/itemProps5.xml", 1, "/customXml/itemProps2.xml"},
        {"DiagramsDrawing", "/word/diagrams/drawing3.xml", 0, "/word/diagrams/drawing1.xml"},
        {"DiagramsQuickstyle", "/word/diagrams/quickStyle3.xml", 2, "/word/diagrams/quickStyle3.xml"},
    };
    // The offset is added to the plain number: chart at index 2 gives 2 + 1 + 10 = 13, a plain
    // theme at index 0 gives 0 + 2 + 5 = 7. The main theme stays theme1.xml in spite of the theme
    // offset.
    const Row offsets[] = {
        {"ChartChart", "/word/charts/chart7.xml", 2, "/word/charts/chart13.xml"},
        {"ChartStyle", "/word/charts/style2.xml", 0, "/word/charts/style11.xml"},
        {"Theme", "/word/theme/theme2.xml", 0, "/word/theme/theme7.xml"},
        {"Theme", "/word/theme/theme3.xml", 1, "/word/theme/theme8.xml"},
        {"ThemeMain", "/word/theme/theme3.xml", 0, "/word/theme/theme1.xml"},
        {"Media", "/word/media/image1.png", 0, "/word/media/image21.png"},
        {"Embeddings", "/word/embeddings/oleObject1.bin", 0, "/word/embeddings/oleObject31.bin"},
        {"ActiveX", "/word/activeX/activeX1.xml", 0, "/word/activeX/activeX41.xml"},
        {"ActiveXBin", "/word/activeX/activeX1.bin", 0, "/word/activeX/activeX41.bin"},
        {"DrawingBinary", "/word/drawings/image1.png", 0, "/word/drawings/image51.png"},
        {"CustomXml", "/customXml/item1.xml", 0, "/customXml/item61.xml"},
        {"DiagramsLayout", "/word/diagrams/layout1.xml", 0, "/word/diagrams/layout71.xml"},
    };
    // Builds a fresh catalogue per table, because the options enter the context when it is
    // constructed.
    const auto check = [](const Row* begin, const Row* end, const std::vector<std::string>& options) {
        Catalogue word("word", "/word/theme/theme3.xml", options);
        for (const Row* row = begin; row != end; ++row) {
            SCOPED_TRACE(std::string(row->directory) + " " + row->oldPath);
            PartPathSPtr out;
            // ASSERT leaves just the lambda, so a failing row ends its own table and the other
            // table still runs. It also keeps the next line from reading an unset path.
            ASSERT_EQ(qv::ok, word[row->directory].itemPathForIndex(path(row->oldPath), row->index, out));
            EXPECT_EQ(row->expected, out->value());
        }
    };
    // No options means every offset is zero.
    check(std::begin(plain), std::end(plain), {});
    // One option serves a whole folder: the chart offset moves charts and chart styles alike, and
    // the ActiveX offset moves both the .xml and the .bin parts.
    check(std::begin(offsets), std::end(offsets),
          {"--ooxml.debug.chartFilesIdOffset=10", "--ooxml.debug.themeFilesIdOffset=5",
           "--ooxml.debug.mediaFilesIdOffset=20", "--ooxml.debug.embeddingsFilesIdOffset=30",
           "--ooxml.debug.activeXFilesIdOffset=40", "--ooxml.debug.drawingFilesIdOffset=50",
           "--ooxml.debug.customXmlFilesIdOffset=60", "--ooxml.debug.diagramsFilesIdOffset=70"});

    // The presentation folders name alike; custom XML stays at the package root.
    Catalogue ppt("ppt");
    // Reused by both calls below. The second ASSERT makes sure that the later check does not read
    // the result of the first call.
    PartPathSPtr out;
    ASSERT_EQ(qv::ok, ppt["DiagramsData"].itemPathForIndex(path("/ppt/diagrams/data4.xml"), 0, out));
    EXPECT_EQ("/ppt/diagrams/data1.xml", out->value());
    ASSERT_EQ(qv::ok, ppt["CustomXml"].itemPathForIndex(path("/customXml/item3.xml"), 1, out));
    EXPECT_EQ("/customXml/item2.xml", out->value());
}

// Wraps both the parsed input and the expected output, so the two differ just in the body.
// Expected bodies use double quotes around attribute values because the serializer writes them
// that way.
std::string chartXml(const std::string& body) {
    return "<c:chartSpace xmlns:c=\"" + std::string(theChartNs) + "\">" + body + "</c:chartSpace>";
}

// Makes an XML part in memory, with no text behind it. The item descriptor is left unset, so that
// the test can see loadEntry put it there.
PartSPtr chartPart(const std::string& partPath, const std::string& body) {
    // The root node belongs to this document. It is therefore passed on as borrowed, together with
    // the document, and not as a node to be freed by itself.
    const xml::XmlDocSPtr doc = ooxmltest::parse(chartXml(body));
    return XmlPartPartial::Builder()
        .set_source(orvek::ObjectPartial::ESourceId::base())
        .set_path(path(partPath))
        .set_contentType(ContentTypeFactory::create(theChartType))
        .set_xmlElement(xml::XmlElementFactory::create(xmlDocGetRootElement(doc.get()), doc, xml::XmlObject::borrowed))
        .finalize();
}

// The item of the directory's only entry.
XmlPartSPtr onlyItem(const PartDirectory& directory) {
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(1u, directory.entries().size());
    const BlobSPtr entry = *directory.entries().begin();
    // An entry holds its item first and its relationships second, so index 0 is the chart part.
    // at() throws if the entry has no members.
    return XmlPartPartial::downcast(orvek::ComplexBlobPartial::downcast(entry)->blobs().at(0));
}

// Serializes the tree in compact form, so that it can be compared with the one-line expected
// texts.
std::string dump(const xml::XmlElementSPtr& root) {
    std::string text;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(root->node(), xml::XmlNode::compact, 0, text));
    return text;
}

// A loaded chart compares without its date system and with renumbered axis
// ids; the written chart gets its c:date1904 back.
TEST(CommonDirectoriesTest, ChartsAreCleanedForComparisonAndKeepTheirDateSystem) {
    // Two axes that refer to each other. Cleaning maps 500000 to 1 and 600000 to 2 in axId and
    // crossAx alike, so the category axis still crosses the value axis: its crossAx goes from
    // 600000 to 2.
    const std::string axes = "<c:chart><c:plotArea><c:catAx><c:axId val='500000'/><c:crossAx val='600000'/></c:catAx>"
                             "<c:valAx><c:axId val='600000'/><c:crossAx val='500000'/></c:valAx></c:plotArea></c:chart>";
    const std::string cleanAxes = "<c:chart><c:plotArea><c:catAx><c:axId val=\"1\"/><c:crossAx val=\"2\"/></c:catAx>"
                                  "<c:valAx><c:axId val=\"2\"/><c:crossAx val=\"1\"/></c:valAx></c:plotArea></c:chart>";
    struct Row {
        const char* name;
        std::string body;
        // The whole chart text expected after the save hook, while body is just the inside of the
        // chart before loading.
        std::string written;
    };
    // The bare element comes back bare and the one with val="1" comes back with its attribute, so
    // the save step has to restore the element as it was and not a standard spelling. The third
    // row has none and must not gain one.
    const Row rows[] = {
        {"1904 with val", "<c:date1904 val='1'/>" + axes, chartXml("<c:date1904 val=\"1\"/>" + cleanAxes)},
        {"1904 bare", "<c:date1904/>" + axes, chartXml("<c:date1904/>" + cleanAxes)},
        {"1900", axes, chartXml(cleanAxes)},
        {"1900 spelled out", "<c:date1904 val='0'/>" + axes, chartXml("<c:date1904 val=\"0\"/>" + cleanAxes)},
    };
    // Zero means that no checksum has been taken yet. The first row sets it and the later ones are
    // held against it.
    unsigned long long plainChecksum = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PartMap parts;
        const PartSPtr part = chartPart("/word/charts/chart1.xml", row.body);
        // Keyed by the path text, which is how the directory looks parts up. No relationships part
        // is added, so loading finds none and goes on.
        parts[part->path()->value()] = part;
        // A new directory for each row, since loaded entries pile up and onlyItem expects exactly
        // one.
        ChartChartDirectory charts(path("word"));
        PartDirectory::ClaimedParts claimed;
        ASSERT_EQ(qv::ok, charts.loadEntry(ooxmltest::makeDocument(), part, parts, claimed))
            << ooxmltest::takeMessages();
        const XmlPartSPtr item = onlyItem(charts);
        ASSERT_TRUE(item && item->xmlElement());
        EXPECT_EQ(ChartChartDirectory::desc::item, item->descriptor());
        // The tree as comparisons see it, after the load hook and before the save hook.
        const std::string compared = dump(item->xmlElement());
        EXPECT_NE(std::string::npos, compared.find(cleanAxes)) << compared;
        // The row with val='0' is exempt from both checks below: nothing is stated about its
        // element in the compared text or about its checksum. The quoted form does not match
        // '500000' or '600000' in the axes.
        if (row.body.find("val='0'") == std::string::npos) {
            EXPECT_EQ(std::string::npos, compared.find("date1904")) << compared;
            if (!plainChecksum)
                plainChecksum = item->crc();
            // loadEntry takes the checksum after cleaning, so the 1904 charts and the plain chart
            // must reach the same number.
            EXPECT_EQ(plainChecksum, item->crc()) << "the date system takes no part in comparisons";
        }

        // The hook gets an empty list and no context, so restoring the date system must work from
        // the chart alone.
        std::vector<RelationshipSPtr> relationships;
        ASSERT_EQ(qv::ok, charts.saveXmlPartRelEntryPostprocess(path("/word/charts/chart1.xml"), relationships,
                                                                OoxmlDocumentContextSPtr(), item->xmlElement()));
        // The hook changes the item's own tree, so the same element is dumped again. The axis ids
        // keep their new numbers in the written chart.
        EXPECT_EQ(row.written, dump(item->xmlElement()));
    }
}

// An error from the cleaning hook has to come out of loadEntry with its own code and message, and
// leave the directory as it was.
TEST(CommonDirectoriesTest, AChartThatCannotBeCleanedIsNotLoaded) {
    PartMap parts;
    // Well-formed XML with an id that is not a number, so parsing succeeds and it is the cleaning
    // that fails.
    const PartSPtr part = chartPart("/word/charts/chart1.xml", "<c:axId val='x'/>");
    parts[part->path()->value()] = part;
    ChartChartDirectory charts(path("word"));
    PartDirectory::ClaimedParts claimed;
    EXPECT_EQ(qv::invalidDataFormat, charts.loadEntry(ooxmltest::makeDocument(), part, parts, claimed));
    EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find("axis id is not a whole number"));
    // The entry is inserted as the last step of loading, so a failed hook leaves nothing half
    // loaded.
    EXPECT_TRUE(charts.entries().empty());
}

// Builds by hand the two-member shape that loadEntry gives an entry. The folding and naming tests
// need the path of the part and no XML content.
BlobSPtr themeEntry(const std::string& name) {
    orvek::ComplexBlob::Builder entry;
    entry.mutable_blobs()->push_back(ooxmltest::makePart("/word/theme/" + name,
                                                         "application/vnd.openxmlformats-officedocument.theme+xml", ""));
    // A null second member is how an entry without relationships looks after loading.
    entry.mutable_blobs()->push_back(BlobSPtr());
    return entry.finalize();
}

// The descriptor is a parameter so that the failure rows can pass a set that claims to belong to
// another directory.
ObjectSPtr themeSet(const std::vector<BlobSPtr>& values, const orvek::DescriptorSPtr& descriptor) {
    orvek::SetPartial::Builder set;
    set.set_descriptor(descriptor);
    *set.mutable_values() = values;
    return set.finalize();
}

// Uses the same key that the directory gives its single pair. An empty list gives a dictionary
// without pairs, and two values give two pairs under one key.
ObjectSPtr mainThemeDictionary(const std::vector<BlobSPtr>& values, const orvek::DescriptorSPtr& descriptor) {
    orvek::DictionaryPartial::Builder dictionary;
    dictionary.set_descriptor(descriptor);
    for (const BlobSPtr& value : values)
        dictionary.mutable_pairs()->push_back(
            orvek::DictionaryPair::Builder().set_key("directory singleton").set_value(value).finalize());
    return dictionary.finalize();
}

// Joins the names in collection order with a blank after each, so the expected strings end in a
// blank as well.
std::string pathsOf(ThemeDirectory& themes, const ObjectSPtr& set) {
    std::vector<PartPathSPtr> paths;
    EXPECT_EQ(qv::ok, themes.pathsOfCollection(set, paths));
    std::string text;
    for (const PartPathSPtr& p : paths)
        text += p->value() + " ";
    return text;
}

TEST(CommonDirectoriesTest, TheMainThemeFoldsIntoTheThemeSet) {
    // The old numbers are chosen to mislead: after folding, theme5.xml has to become theme1.xml
    // and theme1.xml has to become theme2.xml.
    const BlobSPtr main = themeEntry("theme5.xml");
    const BlobSPtr other = themeEntry("theme1.xml");
    {
        ThemeDirectory themes(path("word"));
        themes.setDocumentContext(ooxmltest::packageContext());
        ObjectSPtr singleton = mainThemeDictionary({main}, ThemeMainDirectory::desc::set);
        ObjectSPtr collection = themeSet({other}, ThemeDirectory::desc::themeSet);
        // Before the fold the set counts from 2, leaving theme1.xml free for the main theme.
        EXPECT_EQ("/word/theme/theme2.xml ", pathsOf(themes, collection));
        // Both arguments are passed by reference, and both are changed on success.
        ASSERT_EQ(qv::ok, themes.addEntryFromSingleton(singleton, collection));
        // The singleton stays a dictionary and just loses its pair. It does not become null.
        EXPECT_TRUE(orvek::DictionaryPartial::downcast(singleton)->pairs().empty());
        const std::vector<BlobSPtr>& values = orvek::SetPartial::downcast(collection)->values();
        ASSERT_EQ(2u, values.size());
        // The main theme goes to the front, which is what gives it number 1. The very same entry
        // object is moved, not an equal one.
        EXPECT_EQ(main, values[0]);
        EXPECT_EQ(ThemeDirectory::desc::themeSet, collection->descriptor());
        // Once the main theme is part of the set, counting starts at 1 instead of 2.
        EXPECT_EQ("/word/theme/theme1.xml /word/theme/theme2.xml ", pathsOf(themes, collection));
    }

    struct Row {
        const char* name;
        ObjectSPtr singleton;
        ObjectSPtr collection;
        qv::ECode code;
    };
    // A dictionary without exactly one pair has nothing to fold and is no error, so the first two
    // rows expect ok. A wrong descriptor, a wrong container type and a missing collection are
    // errors.
    const Row rows[] = {
        {"no main theme", mainThemeDictionary({}, ThemeMainDirectory::desc::set),
         themeSet({other}, ThemeDirectory::desc::themeSet), qv::ok},
        {"two pairs", mainThemeDictionary({main, main}, ThemeMainDirectory::desc::set),
         themeSet({other}, ThemeDirectory::desc::themeSet), qv::ok},
        {"singleton of another directory", mainThemeDictionary({main}, MediaDirectory::desc::set),
         themeSet({other}, ThemeDirectory::desc::themeSet), qv::unexpected},
        {"collection of another directory", mainThemeDictionary({main}, ThemeMainDirectory::desc::set),
         themeSet({other}, MediaDirectory::desc::set), qv::unexpected},
        {"a set for the singleton", themeSet({main}, ThemeMainDirectory::desc::set),
         themeSet({other}, ThemeDirectory::desc::themeSet), qv::unexpected},
        {"no collection", mainThemeDictionary({main}, ThemeMainDirectory::desc::set), ObjectSPtr(), qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory for each row, so that no earlier row can affect where the numbering
        // starts.
        ThemeDirectory themes(path("word"));
        themes.setDocumentContext(ooxmltest::packageContext());
        // Copies of the row's pointers: the call may replace them, and the originals then show
        // whether it did.
        ObjectSPtr singleton = row.singleton;
        ObjectSPtr collection = row.collection;
        EXPECT_EQ(row.code, themes.addEntryFromSingleton(singleton, collection));
        // Empties the collected messages so that those of a failing row do not reach the next one.
        ooxmltest::takeMessages();
        EXPECT_EQ(row.singleton, singleton) << "left unchanged";
        EXPECT_EQ(row.collection, collection) << "left unchanged";
        // A null collection has no entries to name, so the expected text would not apply to that
        // row.
        if (collection) {
            EXPECT_EQ("/word/theme/theme2.xml ", pathsOf(themes, collection)) << "still numbered from 2";
        }
    }
}

} // namespace common_directories_test
