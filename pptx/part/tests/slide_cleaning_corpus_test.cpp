// Every slide, layout, master and notes slide of the corpus presentations
// is cleaned without a failure and keeps its text (date-time previews
// aside); its fields come out with GUIDs that differ from each other.

#include "core/primitive/tests/corpus_folder.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_master_part.h"
#include "pptx/part/slide_part.h"

#include "core/xml/xml_element.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/common/theme_part.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/filesystem.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace slide_cleaning_corpus_test {

namespace fs = boost::filesystem;

// Takes each entry of the folder, whatever its name ends in. The iterator is built and advanced
// with ec, so a missing folder or a read error ends the loop instead of throwing, and the list is
// then empty or cut short. The sort makes the order independent of the file system, which promises
// none.
std::vector<std::string> presentations() {
    std::vector<std::string> found;
    boost::system::error_code ec;
    for (fs::directory_iterator it(fs::path(dovetel_test::corpusFolder()) / "pptx", ec), end; !ec && it != end;
         it.increment(ec))
        found.push_back(it->path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Compares the namespace address rather than the prefix, so a presentation that binds DrawingML to
// another prefix is matched as well. A null node gives false, which lets callers pass a parent
// unchecked.
bool isDrawing(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->name, BAD_CAST name) &&
           xmlStrEqual(node->ns->href, ooxml::ThemePart::xuri::a);
}

// The texts of the a:t elements in document order, those of date-time
// fields left out.
std::string textOf(xmlNode* node) {
    std::string text;
    for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node)) {
        if (!isDrawing(at, "t"))
            continue;
        // Only the direct parent is looked at, and the type must match exactly: text in a field of
        // another date type still counts as text to be kept.
        if (isDrawing(at->parent, "fld")) {
            xmlChar* type = xmlGetProp(at->parent, BAD_CAST "type");
            const bool dateTime = type && xmlStrEqual(type, BAD_CAST "datetimeFigureOut");
            // The comparison is finished before the attribute's copy is freed, as type may not be
            // read after this.
            xmlFree(type);
            if (dateTime)
                continue;
        }
        xmlChar* content = xmlNodeGetContent(at);
        // Texts are strung together without a separator, so two runs "Hel" and "lo" give the same
        // "Hello" before and after the cleaning joins them.
        text += content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
    }
    return text;
}

// The ids of the tree's DrawingML fields in document order.
std::vector<std::string> fieldIds(xmlNode* node) {
    std::vector<std::string> ids;
    for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node)) {
        if (!isDrawing(at, "fld"))
            continue;
        xmlChar* id = xmlGetProp(at, BAD_CAST "id");
        // A field without an id is listed as an empty string instead of being left out. It then
        // fails the GUID pattern, so the test notices it.
        ids.push_back(id ? reinterpret_cast<const char*>(id) : "");
        xmlFree(id);
    }
    return ids;
}

TEST(SlideCleaningCorpusTest, EveryTreeIsCleanedAndKeepsItsText) {
    // Checked before presentations() is called, since that returns an empty list for a missing
    // folder and the count at the end would then fail instead of the test being skipped.
    if (!fs::is_directory(fs::path(dovetel_test::corpusFolder()) / "pptx"))
        GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder() << ", skipping the corpus tests";
    typedef qv::ECode (*Clean)(xmlNode*);
    // Ties each folder to the content type its parts are parsed with and to the cleaning for that
    // kind of tree.
    const struct {
        const char* folder;
        ooxml::ContentTypeSPtr type;
        Clean clean;
    } kinds[] = {
        {"/ppt/slides/", pptx::SlidePart::theContentType, &pptx::SlidePart::preprocessContent},
        {"/ppt/slideLayouts/", pptx::SlideLayoutPart::theContentType, &pptx::SlideLayoutPart::preprocessContent},
        {"/ppt/slideMasters/", pptx::SlideMasterPart::theContentType, &pptx::SlideMasterPart::preprocessContent},
        {"/ppt/notesSlides/", pptx::NotesSlidePart::theContentType, &pptx::NotesSlidePart::preprocessContent},
    };
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    int cleanedTrees = 0;
    for (const std::string& presentation : presentations()) {
        SCOPED_TRACE(presentation);
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(presentation))) << ooxmltest::takeMessages();
        std::vector<zip::ZipArchiveReader::Files> files;
        ASSERT_EQ(qv::ok, reader.getZipFiles(files)) << ooxmltest::takeMessages();
        for (const auto& file : files) {
            const std::string path = file.path->value();
            for (const auto& kind : kinds) {
                const std::string folder = kind.folder;
                // Keeps parts lying directly in the folder. "/ppt/slides/slide1.xml" passes, while
                // "/ppt/slides/_rels/slide1.xml.rels" has a further slash after the 12 characters
                // of the folder and is skipped.
                if (path.compare(0, folder.size(), folder) != 0 || path.find('/', folder.size()) != std::string::npos)
                    continue;
                SCOPED_TRACE(path);
                std::string bytes;
                ASSERT_EQ(qv::ok, reader.uncompress(file.path, bytes)) << ooxmltest::takeMessages();
                xml::XmlDocSPtr doc;
                ASSERT_EQ(qv::ok, ooxml::PartBase::uncompress(ooxml::PartPathFactory::create(path),
                                                              primitive::DataFactory::create(bytes), kind.type, doc))
                    << ooxmltest::takeMessages();
                xmlNode* root = xmlDocGetRootElement(doc.get());
                // Taken before the cleaning, which changes the tree in place.
                const std::string before = textOf(root);
                ASSERT_EQ(qv::ok, kind.clean(root)) << ooxmltest::takeMessages();
                EXPECT_EQ(before, textOf(root));
                const std::vector<std::string> ids = fieldIds(root);
                const std::set<std::string> distinct(ids.begin(), ids.end());
                // The set drops duplicates, so equal sizes mean distinct ids; a tree without
                // fields passes with 0 and 0. Ids are compared within one tree only, because the
                // numbering starts anew in the next.
                EXPECT_EQ(ids.size(), distinct.size());
                for (const std::string& id : ids)
                    EXPECT_TRUE(std::regex_match(id, guid)) << id;
                ++cleanedTrees;
            }
        }
    }
    // Guards against a run that passes because no path matched a folder and nothing was cleaned.
    EXPECT_GT(cleanedTrees, 100);
}

} // namespace slide_cleaning_corpus_test
