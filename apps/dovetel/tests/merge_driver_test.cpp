// The merge driver in this process: failures that need a lowered limit or
// an injected fault end with a clean report and no result file.

#include "apps/dovetel/merge_app.h"

#include "apps/dovetel/tests/program_test.h"
#include "core/error/qverror.h"
#include "core/primitive/tests/failing_write.h"
#include "open_xml/document/tests/test_package.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>

using dovetel_test::readFile;

class MergeAppTest : public dovetel_test::ProgramTest {
protected:
    qv::ECode mergeText(const std::string& base, const std::string& leg1, const std::string& leg2) {
        const qv::ECode code = MergeApp::merge("text-vessa-1.0", (dir / base).string(), (dir / leg1).string(),
                                               (dir / leg2).string(), (dir / "result.txt").string(),
                                               MergeApp::Options());
        // The merged tree is released on the memory manager.
        orvek::gMemoryManager->drain();
        return code;
    }

    // Merges base.docx, leg1.docx and leg2.docx into result.docx as packages.
    qv::ECode mergePackages() {
        const auto document = [this](const char* name) {
            return boost::make_shared<packagetest::TestPackageDocument>((dir / name).string());
        };
        const qv::ECode code =
            MergeApp::mergeOoxml(document("base.docx"), document("leg1.docx"), document("leg2.docx"),
                                 primitive::LocalPathFactory::create((dir / "result.docx").string()),
                                 MergeApp::Options(), false);
        // Merged trees are released on the memory manager, which would
        // otherwise leave them to the end of the process.
        const qv::ErrorSPtr report = qv::handleError();
        orvek::gMemoryManager->drain();
        if (report)
            qv::setError(*report);
        return code;
    }

    // Lines "<prefix> 1" to "<prefix> count".
    static std::string lines(const std::string& prefix, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += prefix + " " + std::to_string(i) + "\n";
        return text;
    }
};

namespace merge_driver_test {

// A text merge whose diff reaches the work limit fails saying so, with the
// limit, and writes nothing.
TEST_F(MergeAppTest, DiffStoppedAtItsLimitIsExplained) {
    writeFile("base.txt", lines("base", 60));
    writeFile("leg1.txt", lines("one", 60));
    writeFile("leg2.txt", lines("two", 60));
    const std::uint64_t saved = orvek::diffCoordinateLimit();
    orvek::setDiffCoordinateLimit(500);
    const qv::ECode code = mergeText("base.txt", "leg1.txt", "leg2.txt");
    orvek::setDiffCoordinateLimit(saved);
    EXPECT_EQ(qv::unable, code);
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos,
              report->messageStack().find(
                  "The difference is too large to work out within the diff's work limit: limit = 500 comparisons"))
        << report->messageStack();
    EXPECT_EQ("base.txt leg1.txt leg2.txt ", listing());
}

// A write that fails at any call leaves an earlier result as it was, no
// file of its own and one clean report.
TEST_F(MergeAppTest, AWriteFailingAtTheNthCallLeavesNoPartialResult) {
    writeFile("base.txt", lines("line", 1000));
    writeFile("leg1.txt", lines("line", 1000) + "added\n");
    writeFile("result.txt", "earlier");
    const std::string result = (dir / "result.txt").string();
    for (int failAt = 1; failAt <= 3; ++failAt) {
        SCOPED_TRACE(failAt);
        primitive::test::FailingWrite failing(failAt, 4096);
        EXPECT_EQ(qv::systemError, mergeText("base.txt", "leg1.txt", "base.txt"));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(0u, report->messageStack().find("Unable to write the result file: filename = " + result));
        EXPECT_EQ("earlier", readFile(dir / "result.txt"));
        EXPECT_EQ("base.txt leg1.txt result.txt ", listing());
    }
    ASSERT_EQ(qv::ok, mergeText("base.txt", "leg1.txt", "base.txt"));
    EXPECT_EQ(readFile(dir / "leg1.txt"), readFile(dir / "result.txt"));
}

// Packages go through the package merge project: the result is written
// and the conflict status set, or nothing is written.
TEST_F(MergeAppTest, PackagesMergeThroughThePackageProject) {
    packagetest::Package base = packagetest::basePackage();
    base.xml("/notes.xml", "<notes/>").rel("/", {"rId2", "custom", "notes.xml"});
    packagetest::Package leg1 = base;
    leg1.xml("/notes.xml", "<notes>one</notes>");
    packagetest::Package leg2 = base;
    leg2.xml("/main.xml", "<main xmlns=\"urn:test\"><p>two</p></main>");
    base.write((dir / "base.docx").string());
    leg1.write((dir / "leg1.docx").string());
    leg2.write((dir / "leg2.docx").string());
    MergeApp::errorLevel_ = 1;
    ASSERT_EQ(qv::ok, mergePackages());
    EXPECT_EQ(0, MergeApp::errorLevel_);
    const std::string result = readFile(dir / "result.docx");
    EXPECT_EQ(0u, result.find("PK"));
    EXPECT_EQ("base.docx leg1.docx leg2.docx result.docx ", listing());

    boost::filesystem::remove(dir / "result.docx");
    boost::filesystem::remove(dir / "leg2.docx");
    EXPECT_EQ(qv::notFound, mergePackages());
    qv::resetError();
    EXPECT_EQ("base.docx leg1.docx ", listing());
}

} // namespace merge_driver_test
