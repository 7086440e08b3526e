// Whole-file merges through the merge project with the test plug-in: three
// files, each one file binary, nothing explained.

#include "orvek/merge_project.h"

#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/subject_fakes.h"
#include "orvek/document/output_document.h"
#include "orvek/system/tests/engine_environment.h"
#include "orvek/tests/whole_file_document.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace bfs = boost::filesystem;

namespace end_to_end_test {

using orvek_test::WholeFileDocument;

// Opened in binary so that the bytes come back unchanged. A file that cannot be opened gives an
// empty string, as an empty file does, so callers check the code of the save first.
std::string fileText(const bfs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Bytes this process has read through read() and its kind so far, or -1.
long long bytesRead() {
    // On Linux the rchar counter adds up what read calls returned, even when the data came from
    // the page cache. Repeated reads of a cached file therefore still show.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Each line of the file is a name with its colon followed by a number, which is why the key
    // compared below includes the colon. Where the file does not exist the first extraction fails
    // and -1 is returned.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

class EndToEnd : public ::testing::Test {
protected:
    // The random part of the folder name keeps test processes that run at the same time out of
    // each other's files.
    void SetUp() override {
        folder = bfs::path(::testing::TempDir()) / bfs::unique_path("orvek-e2e-%%%%-%%%%");
        bfs::create_directories(folder);
    }
    void TearDown() override {
        bfs::remove_all(folder);
        // A test that provokes a failure has to take its report with qv::handleError() itself, or
        // it fails here.
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    bfs::path write(const char* name, const std::string& content) {
        const bfs::path path = folder / name;
        // The temporary stream is destroyed at the end of the statement, so the bytes are flushed
        // and the file is closed before the path is handed to a document.
        std::ofstream(path.string(), std::ios::binary) << content;
        return path;
    }

    // Sets up a project over three files with the given contents.
    void prepare(const std::string& base, const std::string& leg1, const std::string& leg2) {
        // Each call makes new documents and a new project, so the counters and the conflict count
        // start again at zero. Anything subscribed to an earlier project's subject has to be
        // subscribed again.
        baseDocument = boost::make_shared<WholeFileDocument>(write("base", base).string());
        leg1Document = boost::make_shared<WholeFileDocument>(write("leg1", leg1).string());
        leg2Document = boost::make_shared<WholeFileDocument>(write("leg2", leg2).string());
        project = boost::make_shared<orvek::MergeProject>();
        project->setBaseDocument(baseDocument);
        project->setLeg1Document(leg1Document);
        project->setLeg2Document(leg2Document);
    }

    // Runs the merge and saves the output; the saved bytes, or "(failed)".
    std::string mergeAndSave() {
        // Success without an output object counts as a failure too. The report of a failure is not
        // taken here, so it is still there for TearDown to find.
        orvek::OutputDocumentSPtr output;
        if (qv::isError(project->execute(output)) || !output)
            return "(failed)";
        const bfs::path result = folder / "result";
        if (qv::isError(output->save(primitive::LocalPathFactory::create(result.string()))))
            return "(failed)";
        return fileText(result);
    }

    bfs::path folder;
    // Held by their concrete type so that tests can read the counters and make a document reject
    // its input.
    boost::shared_ptr<WholeFileDocument> baseDocument, leg1Document, leg2Document;
    boost::shared_ptr<orvek::MergeProject> project;
};

TEST_F(EndToEnd, OneSideChangedOrBothTheSameWay) {
    struct Row {
        const char* name;
        const char *base, *leg1, *leg2, *expected;
    } rows[] = {
        {"only leg 1 changed", "base\n", "leg one\n", "base\n", "leg one\n"},
        {"only leg 2 changed", "base\n", "base\n", "leg two\n", "leg two\n"},
        {"both changed the same way", "base\n", "same\n", "same\n", "same\n"},
        {"nothing changed", "same\n", "same\n", "same\n", "same\n"},
        {"empty files", "", "", "", ""},
    };
    // In the first row the base equals leg 2, so leg 1 holds the one change and its bytes are the
    // result. In the third row both legs differ from the base but equal each other, which settles
    // it without a conflict.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prepare(row.base, row.leg1, row.leg2);
        EXPECT_EQ(row.expected, mergeAndSave());
        EXPECT_FALSE(project->hasConflicts());
        // Settled by equality: nothing was explained.
        EXPECT_EQ(0, baseDocument->explained.load());
        // One production per row, since prepare replaced the document.
        EXPECT_EQ(1, baseDocument->produced.load());
    }
}

TEST_F(EndToEnd, AllThreeDifferGoesToThePoliciesThenTheProjectAndCounts) {
    prepare("base\n", "leg one\n", "leg two\n");
    auto policy = boost::make_shared<orvek_test::FakePolicy>();
    // A policy that answers notInterested declines, which leaves the collision to the project.
    policy->code = qv::notInterested;
    // This has to follow prepare, which creates the project and its subject.
    ASSERT_EQ(qv::ok, project->subject()->subscribeMergePolicy(policy));
    // The result is leg 1's file, kept whole, with the conflict counted.
    EXPECT_EQ("leg one\n", mergeAndSave());
    // The policy is offered the collision first and then the packaging of what came out of it.
    EXPECT_EQ((std::vector<std::string>{"collision", "package"}), policy->calls);
    EXPECT_EQ(1, baseDocument->explained.load());
    EXPECT_EQ(1, leg1Document->explained.load());
    EXPECT_EQ(1, leg2Document->explained.load());
    EXPECT_TRUE(project->hasConflicts());
    EXPECT_EQ(1u, project->conflictCount());
}

TEST_F(EndToEnd, AnUnsetLegStartsNothing) {
    baseDocument = boost::make_shared<WholeFileDocument>(write("base", "x").string());
    leg1Document = boost::make_shared<WholeFileDocument>(write("leg1", "y").string());
    project = boost::make_shared<orvek::MergeProject>();
    project->setBaseDocument(baseDocument);
    project->setLeg1Document(leg1Document);
    orvek::OutputDocumentSPtr output;
    // Leg 2 was not set. The zero production counts below show that the two documents that were
    // set are not started either.
    EXPECT_EQ(qv::null, project->execute(output));
    EXPECT_TRUE(qv::handleError());
    EXPECT_FALSE(output);
    EXPECT_EQ(0, baseDocument->produced.load());
    EXPECT_EQ(0, leg1Document->produced.load());
}

TEST_F(EndToEnd, ARejectedInputPassesUpUnchangedAndMakesNoOutput) {
    // Leg 1 alone differs, so these contents would merge without a conflict if the input were not
    // rejected.
    prepare("base\n", "leg one\n", "base\n");
    leg1Document->rejectInput();
    orvek::OutputDocumentSPtr output;
    EXPECT_EQ(qv::reject, project->execute(output));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    // The text matches exactly, so no outer layer has added a message of its own on the way up.
    EXPECT_EQ("input rejected", report->messageStack());
    EXPECT_FALSE(output);
    // The base document is the one that makes the output, and it was not asked to.
    EXPECT_EQ(0, baseDocument->outputs.load());
    EXPECT_FALSE(project->hasConflicts());
}

TEST_F(EndToEnd, AMissingInputFailsWithItsDocumentsReport) {
    prepare("base\n", "leg one\n", "base\n");
    // The document already holds the path, so the loss of the file shows when the project executes
    // and not in prepare.
    bfs::remove(folder / "leg2");
    orvek::OutputDocumentSPtr output;
    EXPECT_EQ(qv::notFound, project->execute(output));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ("File not found: filename = " + (folder / "leg2").string(), report->messageStack());
}

TEST_F(EndToEnd, NoInputIsReadTwice) {
    const long long before = bytesRead();
    if (before < 0)
        GTEST_SKIP() << "no read accounting on this system";
    // Two MiB per file, large enough for a second reading to stand out from incidental reads.
    const std::size_t size = 2 << 20;
    std::string base(size, 'b');
    std::string leg1 = base;
    // The difference sits ten bytes before the end, so a comparison from the front has to go
    // through almost the whole file to find it.
    leg1[size - 10] = '1';
    prepare(base, leg1, base);
    // Taken after prepare, so that reads made while setting up do not count.
    const long long start = bytesRead();
    orvek::OutputDocumentSPtr output;
    ASSERT_EQ(qv::ok, project->execute(output));
    const bfs::path result = folder / "result";
    ASSERT_EQ(qv::ok, output->save(primitive::LocalPathFactory::create(result.string())));
    // Comparisons abandoned by the merge may still be reading, but no file
    // is read twice: not by the three comparisons, not by the save.
    const long long read = bytesRead() - start;
    // The limit is 3 * 2097152 + 262144 = 6553600 bytes. Reading one file a second time would
    // bring the sum to at least 8388608 and fail, while the 256 KiB leave room for small reads
    // such as that of the counter itself.
    EXPECT_LE(read, static_cast<long long>(3 * size + 256 * 1024));
    // Reads the result back after the measurement, so it does not add to the count.
    EXPECT_EQ(leg1, fileText(result));
}

} // namespace end_to_end_test
