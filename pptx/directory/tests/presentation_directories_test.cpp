// The presentation folders on packages made here and on the corpus: slides
// in slide-list order and renamed in that order, notes slides without their
// slide link while merged and with it when written, masters without their
// layout lists while merged and with fresh ones when written, layouts
// carrying their master in a marker that never reaches the result.

#include "pptx/directory/tests/presentation_document.h"

#include "core/configuration/tests/option_parsing.h"
#include "core/logger/tests/log_capture.h"
#include "core/primitive/tests/corpus_folder.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/document/tests/test_package.h"
#include "open_xml/object/relationships_blob.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/xml_part.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/sequence.h"
#include "orvek/object/set.h"
#include "pptx/configuration/pptx_merge_configuration.h"
#include "pptx/directory/notes_slide_directory.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_master_part.h"
#include "pptx/part/slide_part.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <map>
#include <set>

namespace presentation_directories_test {

using packagetest::Package;
using packagetest::Rel;

const std::string theP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const std::string theA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string theR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// A prefix that ends in its dot, so a part's type is made by adding the rest, as in theTypes +
// "slide+xml". The theme's type does not start this way and is spelled out where it is used.
const std::string theTypes = "application/vnd.openxmlformats-officedocument.presentationml.";
// Starts with a space so that it can follow an element name directly. It is built from the strings
// above while the program starts, so it has to stay below them.
const std::string theNamespaces = " xmlns:a=\"" + theA + "\" xmlns:p=\"" + theP + "\" xmlns:r=\"" + theR + "\"";

// The root comes without its prefix, and the text goes in unescaped, so it must be valid markup
// already. The tail lands after the slide content, still inside the root; the master uses it for
// its layout list. The run properties with the language are there for the reading test, which
// expects them to be gone.
std::string slideText(const std::string& root, const std::string& text, const std::string& tail = "") {
    return "<p:" + root + theNamespaces + "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" +
           text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld>" + tail + "</p:" + root + ">";
}

// Two slides listed in the order slide2, slide1; slide1 has a notes slide;
// one master with two layouts.
Package presentationPackage() {
    // The order in which the relationships of presentation.xml are added matters: a later test
    // pops the last two, the theme (rId4) and then slide2 (rId3).
    Package package;
    package.xml("/ppt/presentation.xml",
                "<p:presentation" + theNamespaces + "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId3\"/>"
                "<p:sldId id=\"257\" r:id=\"rId2\"/></p:sldIdLst></p:presentation>",
                theTypes + "presentation.main+xml");
    package.rel("/", {"rId1", "officeDocument", "ppt/presentation.xml"});
    package.rel("/ppt/presentation.xml", {"rId1", "slideMaster", "slideMasters/slideMaster1.xml"});
    package.rel("/ppt/presentation.xml", {"rId2", "slide", "slides/slide1.xml"});
    package.rel("/ppt/presentation.xml", {"rId3", "slide", "slides/slide2.xml"});
    package.rel("/ppt/presentation.xml", {"rId4", "theme", "theme/theme1.xml"});
    package.xml("/ppt/theme/theme1.xml", "<a:theme xmlns:a=\"" + theA + "\" name=\"T\"/>",
                "application/vnd.openxmlformats-officedocument.theme+xml");
    package.xml("/ppt/slideMasters/slideMaster1.xml",
                slideText("sldMaster", "master", "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
                                                 "<p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>"),
                theTypes + "slideMaster+xml");
    package.rel("/ppt/slideMasters/slideMaster1.xml", {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"});
    package.rel("/ppt/slideMasters/slideMaster1.xml", {"rId2", "slideLayout", "../slideLayouts/slideLayout2.xml"});
    package.rel("/ppt/slideMasters/slideMaster1.xml", {"rId3", "theme", "../theme/theme1.xml"});
    // Each layout links back to the master that lists it, which gives the package the two-way link
    // that reading cuts and writing restores.
    for (const char* layout : {"1", "2"}) {
        const std::string name = std::string("/ppt/slideLayouts/slideLayout") + layout + ".xml";
        package.xml(name, slideText("sldLayout", std::string("layout ") + layout), theTypes + "slideLayout+xml");
        package.rel(name, {"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"});
    }
    // Both slides use layout 1. Only slide1 gets a second relationship after the loop, to a notes
    // slide that links back to it.
    for (const char* slide : {"1", "2"}) {
        const std::string name = std::string("/ppt/slides/slide") + slide + ".xml";
        package.xml(name, slideText("sld", std::string("slide ") + slide), theTypes + "slide+xml");
        package.rel(name, {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"});
    }
    package.rel("/ppt/slides/slide1.xml", {"rId2", "notesSlide", "../notesSlides/notesSlide1.xml"});
    package.xml("/ppt/notesSlides/notesSlide1.xml", slideText("notes", "notes of slide 1"), theTypes + "notesSlide+xml");
    package.rel("/ppt/notesSlides/notesSlide1.xml", {"rId1", "slide", "../slides/slide1.xml"});
    return package;
}

// A presentation context with the option given as on the command line.
pptx::PptxDocumentContextSPtr contextWith(const std::string& option) {
    // The option has to be parsed before options() is asked for, since the context takes its
    // settings from there.
    pptx::MergeConfiguration group;
    cfgtest::parseCommandLine(group, {option});
    return boost::make_shared<pptx::PptxDocumentContext>(group.options());
}

// A test calls read() and then, if it needs the result, write(). The two share group_: read()
// leaves the explained package there and write() packs it, so write() must be given the document
// of the latest read().
class PresentationDirectoriesTest : public ziptest::ScratchTest {
protected:
    // Takes the package as the base version and explains it. The code is checked with EXPECT, so
    // the document comes back even after a failed read, and a test that goes on needs its own
    // check of group_.
    pptxtest::PresentationDocumentSPtr read(const std::string& path, qv::ECode expected = qv::ok) {
        const auto document = boost::make_shared<pptxtest::PresentationDocument>(path);
        document->set_source(orvek::ObjectPartial::ESourceId::base());
        document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
        orvek::ObjectSPtr whole;
        // Cleared first, so that a failed read cannot leave the group of an earlier document
        // behind.
        group_.reset();
        EXPECT_EQ(qv::ok, document->getObject(whole));
        const qv::ECode code = document->explainObject(whole, group_);
        // Picks up the error report right after the call it belongs to. Without a report messages_
        // becomes empty, so no text from an earlier read remains.
        const qv::ErrorSPtr report = qv::handleError();
        messages_ = report ? report->messageStack() : std::string();
        EXPECT_EQ(expected, code) << (report ? qv::describe(*report) : std::string());
        return document;
    }
    // Each call writes to the same scratch file, so the package of an earlier call is overwritten.
    pptxtest::PresentationDocumentSPtr read(const Package& package, qv::ECode expected = qv::ok) {
        package.write(scratchPath("in.pptx"));
        return read(scratchPath("in.pptx"), expected);
    }
    // The written package's entries by name.
    std::map<std::string, std::string> write(const pptxtest::PresentationDocumentSPtr& document) {
        // On failure the map returned is empty. Callers assert that it is not before they use
        // at(), which would throw for a missing name.
        orvek::ObjectSPtr packed;
        EXPECT_EQ(qv::ok, document->packObject(group_, packed)) << ooxmltest::takeMessages();
        if (!packed)
            return {};
        // The packed object is a file on disk; its entries are read back by name, with a leading
        // slash as in "/ppt/slides/slide2.xml".
        const auto entries = packagetest::readEntries(orvek::FileBinaryPartial::downcast(packed)->path()->value());
        return std::map<std::string, std::string>(entries.begin(), entries.end());
    }

    orvek::ObjectSPtr group_;
    std::string messages_; // of the last read's report
};

// Slides come as a sequence because their order counts; the other collections asked for here are
// sets, and the tests do not rely on the order of their values. A missing collection gives no
// values, so a size check reports it instead of a crash.
std::vector<orvek::BlobSPtr> valuesOf(const orvek::ObjectSPtr& collection) {
    if (!collection)
        return {};
    if (collection->descriptor() == pptx::SlideDirectory::desc::sequence)
        return orvek::SequencePartial::downcast(collection)->values();
    return orvek::SetPartial::downcast(collection)->values();
}

// An entry is a pair of blobs: the part at index 0 and its relationships at index 1. The helpers
// below rely on the same layout.
std::string pathOf(const orvek::BlobSPtr& entry) {
    return ooxml::PartPartial::downcast(orvek::ComplexBlobPartial::downcast(entry)->blobs()[0])->path()->value();
}

// Dumps the compact form, so that a test can search for neighbouring tags as one string.
std::string markupOf(const orvek::BlobSPtr& entry) {
    const auto part = ooxml::XmlPartPartial::downcast(orvek::ComplexBlobPartial::downcast(entry)->blobs()[0]);
    std::string out;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(part->xmlElement()->node(), xml::XmlNode::compact, 0, out));
    return out;
}

// The relationships blob may be null, which counts as having none.
std::vector<ooxml::RelationshipSPtr> relationshipsOf(const orvek::BlobSPtr& entry) {
    const auto blob = ooxml::RelationshipsBlobPartial::downcast(orvek::ComplexBlobPartial::downcast(entry)->blobs()[1]);
    return blob ? blob->relationships() : std::vector<ooxml::RelationshipSPtr>();
}

// The relationships of a written part: type's last segment -> target.
std::multimap<std::string, std::string> writtenRelationships(const std::map<std::string, std::string>& entries,
                                                             const std::string& part) {
    // A multimap, since a part can have several relationships of one type: the master here has two
    // to layouts.
    std::multimap<std::string, std::string> out;
    const std::size_t slash = part.rfind('/');
    // The folder keeps its slash: "/ppt/slideMasters/slideMaster1.xml" gives
    // "/ppt/slideMasters/_rels/slideMaster1.xml.rels".
    const std::string rels = part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
    const auto found = entries.find(rels);
    // A part written without a relationships entry yields an empty map, so count() gives 0 for it.
    if (found == entries.end())
        return out;
    std::vector<ooxml::RelationshipSPtr> list;
    // The path of the relationships part goes along with its markup; the targets come out as full
    // part paths, which the tests compare with entry names.
    EXPECT_EQ(qv::ok, ooxml::RelationshipPart::getRelationships(ooxmltest::parse(found->second),
                                                                ooxml::PartPathFactory::create(rels), list));
    for (const ooxml::RelationshipSPtr& r : list) {
        const std::string& type = r->type()->value();
        // A type ending in "/relationships/slideLayout" is filed under "slideLayout". Without a
        // slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
        out.emplace(type.substr(type.rfind('/') + 1), r->targetPath()->value());
    }
    return out;
}

TEST_F(PresentationDirectoriesTest, ReadingOrdersSlidesAndCutsTheCrossLinks) {
    const auto document = read(presentationPackage());
    ASSERT_TRUE(group_);

    // Slides in list order, renamed in that order, with the offset.
    const auto slides = valuesOf(document->collectionOf(pptx::SlideDirectory::desc::sequence));
    ASSERT_EQ(2u, slides.size());
    // The list names rId3 first, which is slide2. The entries still carry their input paths; the
    // new names come from pathForIndex, tried below.
    EXPECT_EQ("/ppt/slides/slide2.xml", pathOf(slides[0]));
    EXPECT_EQ("/ppt/slides/slide1.xml", pathOf(slides[1]));
    // The package has run properties between these two tags, so they only stand side by side once
    // those were removed.
    EXPECT_NE(std::string::npos, markupOf(slides[0]).find("<a:r><a:t>slide 2</a:t></a:r>")) << "cleaned";
    // The number in the name is index + offset + 1: index 0 gives slide1.xml with offset 0 and
    // slide6.xml with offset 5, though the part asked about is slide2.xml in the input.
    for (const auto& row : std::vector<std::pair<int, std::string>>{{0, "slide1.xml"}, {5, "slide6.xml"}}) {
        document->slides()->setDocumentContext(
            contextWith("--pptx.debug.slideFilesIdOffset=" + std::to_string(row.first)));
        ooxml::PartPathSPtr name;
        ASSERT_EQ(qv::ok, document->slides()->pathForIndex(
                              orvek::ComplexBlobPartial::downcast(slides[0])->blobs()[0], 0, name));
        EXPECT_EQ("/ppt/slides/" + row.second, name->value());
    }
    // Puts back the context the document shares with its directories; otherwise the slide
    // directory would go on with offset 5.
    document->slides()->setDocumentContext(document->context());

    // The notes slide has lost its slide link, kept the rest.
    const auto notes = valuesOf(document->collectionOf(pptx::NotesSlideDirectory::desc::set));
    ASSERT_EQ(1u, notes.size());
    // The link to the slide was the only relationship of this notes slide, so nothing is left.
    EXPECT_TRUE(relationshipsOf(notes[0]).empty());
    // A slide carries its notes slide's entry, for the merge to see a
    // notes edit; the directory holds the very entries it gave.
    EXPECT_EQ(notes[0], slides[1]->metaData());
    // slide2 has no notes slide and so carries nothing.
    EXPECT_FALSE(slides[0]->metaData());
    for (const orvek::BlobSPtr& slide : slides)
        EXPECT_EQ(1u, document->slides()->entries().count(slide)) << pathOf(slide);

    // The master has an empty layout list and no layout relationships.
    const auto masters = valuesOf(document->collectionOf(pptx::SlideMasterDirectory::desc::set));
    ASSERT_EQ(1u, masters.size());
    // The list element itself stays in the markup; only its two entries are gone.
    EXPECT_NE(std::string::npos, markupOf(masters[0]).find("<p:sldLayoutIdLst/>"));
    for (const ooxml::RelationshipSPtr& r : relationshipsOf(masters[0]))
        EXPECT_FALSE(r->type()->isEqual(pptx::SlideLayoutPart::theRelationshipType));

    // Each layout ends in a marker naming its master relationship.
    const auto layouts = valuesOf(document->collectionOf(pptx::SlideLayoutDirectory::desc::slideLayoutSet));
    ASSERT_EQ(2u, layouts.size());
    for (const orvek::BlobSPtr& layout : layouts) {
        SCOPED_TRACE(pathOf(layout));
        const std::string markup = markupOf(layout);
        const std::size_t marker = markup.find("<p:_masterRef r:id=\"");
        ASSERT_NE(std::string::npos, marker);
        // The search gives the start of the marker's closing "/>", and 2 more is the position just
        // after it. That must be where the end tag of the layout begins, so the marker is the last
        // child of the root.
        EXPECT_EQ(markup.size() - std::string("</p:sldLayout>").size(), markup.find("/>", marker) + 2);
        // 20 is the length of the text searched for above, up to and including the opening quote;
        // the id runs from there to the next quote.
        const std::string id = markup.substr(marker + 20, markup.find('"', marker + 20) - marker - 20);
        // The id is only meaningful among the layout's own relationships, so it is looked up there
        // and has to lead to the master.
        const auto master = ooxml::RelationshipManager::findRelationship(relationshipsOf(layout),
                                                                        ooxml::RelationshipId(id));
        ASSERT_TRUE(master);
        EXPECT_EQ("/ppt/slideMasters/slideMaster1.xml", master->targetPath()->value());
    }
}

// Packs the group just as it was read, with no merge in between, so a difference from the input
// comes from reading and writing alone.
TEST_F(PresentationDirectoriesTest, WritingRestoresTheCrossLinks) {
    const auto document = read(presentationPackage());
    const auto entries = write(document);
    ASSERT_FALSE(entries.empty());

    // Input slide1 (second in the list) is written as slide2.xml; its notes
    // slide links back to that name.
    EXPECT_NE(std::string::npos, entries.at("/ppt/slides/slide2.xml").find("slide 1"));
    const auto notesLinks = writtenRelationships(entries, "/ppt/notesSlides/notesSlide1.xml");
    // Has to be an ASSERT: without a match, find() on the next line would give end().
    ASSERT_EQ(1u, notesLinks.count("slide"));
    EXPECT_EQ("/ppt/slides/slide2.xml", notesLinks.find("slide")->second);

    // The layouts hold no marker; the master lists them with ids above the
    // master list's 2147483648.
    for (const char* layout : {"/ppt/slideLayouts/slideLayout1.xml", "/ppt/slideLayouts/slideLayout2.xml"}) {
        EXPECT_EQ(std::string::npos, entries.at(layout).find("_masterRef")) << layout;
    }
    const std::string& master = entries.at("/ppt/slideMasters/slideMaster1.xml");
    // The largest master id is 2147483648, so the layouts get 2147483649 and 2147483650. The
    // number after rId is left open, since the relationships are made anew on writing.
    EXPECT_NE(std::string::npos, master.find("<p:sldLayoutId id=\"2147483649\" r:id=\"rId")) << master;
    EXPECT_NE(std::string::npos, master.find("<p:sldLayoutId id=\"2147483650\" r:id=\"rId")) << master;
    const auto masterLinks = writtenRelationships(entries, "/ppt/slideMasters/slideMaster1.xml");
    EXPECT_EQ(2u, masterLinks.count("slideLayout"));
    EXPECT_EQ(1u, masterLinks.count("theme"));
}

// Each block starts from a fresh package and changes one thing, so the cases do not affect one
// another.
TEST_F(PresentationDirectoriesTest, SlideListAndFoldersThatDisagree) {
    {
        SCOPED_TRACE("a slide the list does not name stays out, with a warning");
        // slide3 exists as a part, but neither the slide list nor a relationship of the
        // presentation leads to it.
        Package package = presentationPackage();
        package.xml("/ppt/slides/slide3.xml", slideText("sld", "unlisted"), theTypes + "slide+xml");
        // Must exist before the read, as the warning is logged during it.
        lgrtest::LogCapture log;
        const auto document = read(package);
        EXPECT_EQ(2u, valuesOf(document->collectionOf(pptx::SlideDirectory::desc::sequence)).size());
        // Compares the whole list, so a second warning would fail the test too.
        EXPECT_EQ(std::vector<std::string>{"there are more slides found than there are in the presentation sldIdLst"},
                  log.warnings());
    }
    {
        SCOPED_TRACE("a listed slide the package lacks");
        // The part and its relationships go, while the list entry and rId3 stay and now lead to
        // nothing. The report has to name the path.
        Package package = presentationPackage();
        package.parts.erase("/ppt/slides/slide2.xml");
        package.rels.erase("/ppt/slides/slide2.xml");
        read(package, qv::unexpected);
        EXPECT_NE(std::string::npos, messages_.find("/ppt/slides/slide2.xml")) << messages_;
    }
    {
        SCOPED_TRACE("a list entry without its relationship");
        // The theme goes only because it was added after rId3. The slide list is resolved before
        // the theme is looked up, so the report is about the list entry.
        Package package = presentationPackage();
        package.rels["/ppt/presentation.xml"].pop_back(); // the theme
        package.rels["/ppt/presentation.xml"].pop_back(); // rId3, slide2
        package.parts.erase("/ppt/slides/slide2.xml");
        package.rels.erase("/ppt/slides/slide2.xml");
        read(package, qv::unexpected);
        EXPECT_NE(std::string::npos, messages_.find("slide list entry without its relationship: r:id = rId3"))
            << messages_;
    }
    {
        SCOPED_TRACE("a layout without master relationship");
        // An image relationship takes the place of the one to the master. The image is added as
        // well, so that the missing master is the only thing wrong.
        Package package = presentationPackage();
        package.rels["/ppt/slideLayouts/slideLayout2.xml"] = {{"rId1", "image", "../media/image1.png"}};
        package.binary("/ppt/media/image1.png", "png", "image/png");
        read(package, qv::null);
    }
}

// Corpus presentations refused with a report: a layout whose relationships
// part is missing, and a package of the strict form, refused as it is read.
// Presentations whose slides
// link to other slides are refused by the package layer (qv::reject, a
// relationship inside one folder).
const std::map<std::string, qv::ECode> theRefused = {
    {"ppptx__missing_rels_item.pptx", qv::unexpected},
    {"sdk___HC_viewPr-PresentationViewProperties-showComments-1.pptx", qv::reject},
};

TEST_F(PresentationDirectoriesTest, CorpusPresentationsLoadAndComeBackLinked) {
    const std::string corpus = ziptest::corpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus folder at " << dovetel_test::corpusFolder();
    std::vector<std::string> inputs;
    for (const auto& entry : boost::filesystem::directory_iterator(corpus + "/pptx"))
        inputs.push_back(entry.path().string());
    // A directory iterator gives no fixed order; sorting makes runs go through the files alike.
    std::sort(inputs.begin(), inputs.end());
    std::size_t linkedSlides = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        // Does the steps of read() by hand, because the code has to be looked at before it is
        // known whether it is a failure here.
        const auto document = boost::make_shared<pptxtest::PresentationDocument>(input);
        document->set_source(orvek::ObjectPartial::ESourceId::base());
        document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
        orvek::ObjectSPtr whole;
        group_.reset();
        ASSERT_EQ(qv::ok, document->getObject(whole));
        const qv::ECode code = document->explainObject(whole, group_);
        // Taken before the branches below, so that a refused file does not leave its report to the
        // next one.
        const qv::ErrorSPtr report = qv::handleError();
        const auto refusal = theRefused.find(boost::filesystem::path(input).filename().string());
        if (refusal != theRefused.end()) {
            EXPECT_EQ(refusal->second, code);
            continue;
        }
        // Refusals not named in theRefused are only counted here; the check after the loop limits
        // their number.
        if (code == qv::reject) {
            ++linkedSlides;
            continue;
        }
        ASSERT_EQ(qv::ok, code) << (report ? qv::describe(*report) : std::string());
        const auto slides = valuesOf(document->collectionOf(pptx::SlideDirectory::desc::sequence));
        // Equal sizes first, since the loop below indexes both lists. Together they show that no
        // listed slide was dropped or moved.
        ASSERT_EQ(document->context()->slideList().size(), slides.size());
        for (std::size_t i = 0; i < slides.size(); ++i)
            EXPECT_EQ(document->context()->slideList()[i]->value(), pathOf(slides[i]));

        // Layouts by master, as read.
        std::map<std::string, std::size_t> layoutsPerMaster;
        // Counts from the layouts' side, because the masters have lost their layout links by now.
        // The written masters are held against these numbers.
        for (const orvek::BlobSPtr& layout :
             valuesOf(document->collectionOf(pptx::SlideLayoutDirectory::desc::slideLayoutSet))) {
            for (const ooxml::RelationshipSPtr& r : relationshipsOf(layout)) {
                if (r->type()->isEqual(pptx::SlideMasterPart::theRelationshipType))
                    ++layoutsPerMaster[r->targetPath()->value()];
            }
        }

        const auto entries = write(document);
        ASSERT_FALSE(entries.empty());
        // Outside the loop over the entries on purpose: layout ids must differ across the masters
        // of a package, not just within one.
        std::set<std::string> ids;
        std::size_t written = 0;
        for (const auto& entry : entries) {
            const std::string& name = entry.first;
            EXPECT_EQ(std::string::npos, entry.second.find("_masterRef")) << name;
            // 19 is the length of the prefix. Its final "s" leaves out the "_rels" folder beside
            // the masters.
            if (name.compare(0, 19, "/ppt/slideMasters/s") == 0) {
                const auto links = writtenRelationships(entries, name);
                // A master without layouts is not in the map; operator[] then gives 0, which is
                // the count to expect.
                EXPECT_EQ(layoutsPerMaster[name], links.count("slideLayout")) << name;
                // 19 is also the length of this search text, up to the opening quote, so the id
                // starts at at + 19. The space after the element name keeps the enclosing list
                // element from matching.
                for (std::size_t at = entry.second.find("<p:sldLayoutId id=\""); at != std::string::npos;
                     at = entry.second.find("<p:sldLayoutId id=\"", at + 1)) {
                    EXPECT_TRUE(ids.insert(entry.second.substr(at + 19, entry.second.find('"', at + 19) - at - 19))
                                    .second)
                        << "a repeated id in " << name;
                }
            }
            if (name.compare(0, 17, "/ppt/notesSlides/") == 0 && name.find("/_rels/") == std::string::npos) {
                const auto links = writtenRelationships(entries, name);
                // Without the merge's renaming of targets only the link itself is checked.
                ASSERT_EQ(1u, links.count("slide")) << name;
                // Slides are renumbered on writing, so a link that kept an old name could point to
                // a part that does not exist.
                EXPECT_EQ(1u, entries.count(links.find("slide")->second)) << name;
            }
            // Adds 1 for a slide part and 0 for anything else; the relationship parts in the same
            // folder do not count.
            written += name.compare(0, 12, "/ppt/slides/") == 0 && name.find("/_rels/") == std::string::npos;
        }
        EXPECT_EQ(slides.size(), written);
        const std::string& presentation = entries.at("/ppt/presentation.xml");
        // Master and layout ids share one range of numbers, so a master id must not turn up among
        // the collected layout ids.
        for (std::size_t at = presentation.find("<p:sldMasterId id=\""); at != std::string::npos;
             at = presentation.find("<p:sldMasterId id=\"", at + 1)) {
            EXPECT_EQ(0u, ids.count(presentation.substr(at + 19, presentation.find('"', at + 19) - at - 19)))
                << "a layout id equal to a master id";
        }
    }
    // Keeps the test from passing because nearly everything was refused. The division rounds down:
    // with 10 inputs the limit is 2, so one refusal passes and two fail. Fewer than four inputs
    // give a limit of 0, which cannot be met.
    EXPECT_LT(linkedSlides, inputs.size() / 4);
}

} // namespace presentation_directories_test
