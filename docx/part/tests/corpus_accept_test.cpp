// Accepting the tracked changes of real documents: every main document of
// the corpus that holds tracked changes is accepted, and its text is the
// text of its insertions and plain runs without its deletions, read
// independently of the accept.

#include "core/primitive/tests/corpus_folder.h"
#include "docx/part/annotation_part-mixin.h"
#include "docx/part/revision_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include "core/primitive/system/local_path.h"
#include "core/xml/xml_element.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_path.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <iostream>
#include <cstring>

namespace corpus_accept_test {

// Documents that cannot be opened or parsed, or that hold no tracked changes, are passed over. For
// the rest the expected text is read from the tree before the accept and compared with the text
// read after it.
TEST(CorpusAcceptTest, TrackedChangesAreAcceptedWithoutLosingText) {
    std::vector<std::string> files;
    if (!docxtest::corpusDocxFiles(files))
        GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder() << ", skipping the corpus accept test";

    xmltest::startUp();
    int withChanges = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        zip::ZipArchiveReader reader;
        std::string bytes;
        if (qv::isError(reader.open(primitive::LocalPathFactory::create(file))) ||
            qv::isError(reader.uncompress(zip::ZipPathFactory::create("/word/document.xml"), bytes))) {
            // The failure leaves a report behind; it is cleared so that a later takeMessages shows
            // only the messages of the document then being tested.
            qv::resetError();
            continue; // not a package this test reads
        }
        (void)reader.close();
        xml::XmlDocSPtr doc;
        if (qv::isError(xml::XmlDoc::parse("document.xml", bytes, doc))) {
            qv::resetError();
            continue;
        }
        xmlNode* const root = xmlDocGetRootElement(doc.get());
        // The check answers with an error when it finds tracked changes, so here an error is the
        // wanted case and success means there is nothing to accept.
        if (!qv::isError(docx::RevisionPartMixin::checkForTrackChanges(root, true)))
            continue;
        qv::resetError();
        ++withChanges;
        // What content preprocessing removes before it accepts.
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpBookmarks(root));
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpCommentRange(root));
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpPerm(root));
        // This must be read before the accept, which edits the same tree. Here the reader itself
        // leaves out deleted and moved-away text; afterwards it is called with false and leaves
        // out nothing, so moved-away text that stayed in the tree shows up as a difference.
        const std::string expected = docxtest::textOf(root, true);
        const qv::ECode code = docx::RevisionPartMixin::acceptAllChanges(doc, root);
        EXPECT_EQ(qv::ok, code) << docxtest::takeMessages();
        if (code != qv::ok)
            continue;
        const std::string actual = docxtest::textOf(root, false);
        if (actual != expected) {
            const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
            const std::size_t from = static_cast<std::size_t>(at.first - expected.begin());
            // The excerpt starts 40 bytes before the difference and is 80 bytes long: a difference
            // at byte 100 shows bytes 60 to 139. The offset is unsigned, so a difference at byte
            // 25 must start at 0 instead of wrapping around.
            const std::size_t start = from < 40 ? 0 : from - 40;
            ADD_FAILURE() << "the texts differ from byte " << from << "; expected ..." << expected.substr(start, 80)
                          << "... got ..." << actual.substr(start, 80) << "...";
        }
    }
    // Without this, a corpus in which each file was skipped would pass without testing anything.
    EXPECT_GT(withChanges, 0) << "the corpus holds documents with tracked changes";
    std::cout << withChanges << " documents with tracked changes accepted" << std::endl;
}

} // namespace corpus_accept_test
