// Every content part of every corpus document goes through preprocessing
// and postprocessing; the text of its runs, read independently, is the
// text it had with its tracked changes accepted.

#include "core/primitive/tests/corpus_folder.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include "core/primitive/system/local_path.h"
#include "open_xml/object/relationship.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_path.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <iostream>
#include <regex>

namespace corpus_content_test {

// The relationships of a part as written in its relationships part.
ooxml::RelationshipManagerSPtr readRelationships(const std::string& bytes) {
    const auto manager = boost::make_shared<ooxml::RelationshipManager>();
    const xml::XmlDocSPtr doc = xmltest::parse(bytes);
    for (xmlNode* node = xmltest::root(doc)->children; node; node = node->next) {
        // Whitespace between the elements is parsed as text nodes, which have no attributes to
        // read.
        if (!docxtest::named(node, "Relationship"))
            continue;
        const auto attribute = [node](const char* name) {
            // libxml returns an allocated string or null. The text is copied before it is freed,
            // and a missing attribute becomes an empty string.
            xmlChar* const value = xmlGetProp(node, BAD_CAST name);
            const std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return text;
        };
        ooxml::Relationship::Builder builder;
        builder.set_id(ooxml::RelationshipId(attribute("Id")))
            .set_type(ooxml::RelationshipTypeFactory::create(attribute("Type")))
            .set_targetPath(ooxml::PartPathFactory::create(attribute("Target")));
        manager->push_back(builder.finalize());
    }
    return manager;
}

// The parts that hold paragraphs.
bool isContentPart(const std::string& path) {
    // The whole path must match: "/word/header2.xml" and "/word/header.xml" do, "/word/styles.xml"
    // and "/word/glossary/document.xml" do not. The expression is static so that it is compiled
    // once, not for each entry.
    static const std::regex parts("/word/(document|header[0-9]*|footer[0-9]*|footnotes|endnotes)\\.xml");
    return std::regex_match(path, parts);
}

// For each content part the expected text is read first, then the same tree is preprocessed and
// postprocessed in place, and its text is read again. A part refused for its sections is counted
// apart and not compared.
TEST(CorpusContentTest, PreprocessingAndPostprocessingKeepTheText) {
    std::vector<std::string> files;
    if (!docxtest::corpusDocxFiles(files))
        GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder() << ", skipping the corpus content test";

    xmltest::startUp();
    // The purifier is a global shared with the other tests of this program, so it is made only
    // when none is there yet.
    if (!docx::gPurifier)
        docx::gPurifier = boost::make_shared<docx::ContentPurifier>();
    // The expected text is the one with the changes accepted, so preprocessing has to accept them
    // itself; the comparison depends on this option.
    const docx::MergeOptions options = docxtest::docxOptions({"--docx.merge.autoAcceptTrackChanges=1"});
    int parts = 0;
    int refusedSections = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        zip::ZipArchiveReader reader;
        std::vector<zip::ZipArchiveReader::Files> entries;
        if (qv::isError(reader.open(primitive::LocalPathFactory::create(file))) ||
            qv::isError(reader.getZipFiles(entries))) {
            qv::resetError();
            continue; // not a package this test reads
        }
        // One context serves all the parts of a document and is not carried over to the next
        // document.
        const auto context = boost::make_shared<docx::DocxDocumentContext>();
        for (const zip::ZipArchiveReader::Files& entry : entries) {
            const std::string path = entry.path->value();
            if (!isContentPart(path))
                continue;
            SCOPED_TRACE(path);
            std::string bytes;
            std::string rels;
            ASSERT_EQ(qv::ok, reader.uncompress(entry.path, bytes));
            const std::size_t slash = path.rfind('/');
            // For "/word/header1.xml" the last slash is at 5, so the pieces are "/word", "/_rels",
            // "/header1.xml" and ".rels", which give "/word/_rels/header1.xml.rels".
            const std::string relsPath = path.substr(0, slash) + "/_rels" + path.substr(slash) + ".rels";
            if (qv::isError(reader.uncompress(zip::ZipPathFactory::create(relsPath), rels))) {
                // A part without relationships has no such entry, so this is no failure of the
                // test. The report is cleared, and the empty string makes the call below pass a
                // null manager.
                qv::resetError();
                rels.clear();
            }
            xml::XmlDocSPtr doc;
            ASSERT_EQ(qv::ok, xml::XmlDoc::parse(path, bytes, doc));
            xmlNode* const root = xmlDocGetRootElement(doc.get());
            // Preprocessing changes this tree, so the expected text has to be read now.
            const std::string expected = docxtest::textOf(root, true);
            const qv::ECode code = docx::ContentPartMixin::preprocessContent(
                options, rels.empty() ? ooxml::RelationshipManagerSPtr() : readRelationships(rels), doc, root);
            // A rejection is tolerated for one reason only, sections with their own headers or
            // footers, and the message has to say so; any other rejection fails the test. Taking
            // the messages also clears the report for the next part.
            if (code == qv::reject) {
                const std::string messages = docxtest::takeMessages();
                EXPECT_NE(std::string::npos, messages.find("multiple sections")) << messages;
                ++refusedSections;
                continue;
            }
            EXPECT_EQ(qv::ok, code) << docxtest::takeMessages();
            if (code != qv::ok)
                continue;
            ASSERT_EQ(qv::ok, docx::ContentPartMixin::postprocessContent({}, root, context))
                << docxtest::takeMessages();
            // Counted once both steps have succeeded and before the texts are compared, so a part
            // with differing text is still among those reported as processed.
            ++parts;
            const std::string actual = docxtest::textOf(root, false);
            if (actual != expected) {
                // With both ends given, the search stops at the shorter text. If one text is
                // merely cut short, the offset is the shorter length, so both excerpts still start
                // within their strings.
                const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
                const std::size_t from = static_cast<std::size_t>(at.first - expected.begin());
                const std::size_t start = from < 40 ? 0 : from - 40;
                ADD_FAILURE() << "the texts differ from byte " << from << "; expected ..."
                              << expected.substr(start, 80) << "... got ..." << actual.substr(start, 80) << "...";
            }
        }
        (void)reader.close();
    }
    // Guards against a run in which each file or part was skipped and nothing was compared.
    EXPECT_GT(parts, 0);
    std::cout << parts << " content parts preprocessed and postprocessed, " << refusedSections
              << " refused for sections with their own headers or footers" << std::endl;
}

} // namespace corpus_content_test
