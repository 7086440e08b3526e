// Merge mode from the command line: statuses, result files, log reports and
// what a run leaves behind, for zip archives and text files.

#include "apps/dovetel/tests/program_test.h"
#include "core/primitive/tests/corpus_folder.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

namespace fs = boost::filesystem;

namespace merge_command_test {

typedef std::map<std::string, std::string> Entries;

using dovetel_test::readFile;
using dovetel_test::RunResult;

// Each test runs the program in a fresh working folder with its own log and
// temporary folders.
class MergeCommandTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // Each run starts a new log.
    RunResult run(const std::string& args) {
        fs::remove_all(dir / "logs");
        return ProgramTest::run(args);
    }

    RunResult merge(const std::string& protocol, const std::string& base, const std::string& leg1,
                    const std::string& leg2, const std::string& result = "result") {
        // Profiling frees what the program would leave at exit, for the leak checker.
        return run("-m -p " + protocol + " -b '" + base + "' -1 '" + leg1 + "' -2 '" + leg2 + "' -r '" + result +
                   "' --memory.profiling 1");
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    void writeZip(const std::string& name, const Entries& entries) { ziptest::writeArchive(path(name), entries); }

    Entries readZip(const std::string& name) {
        Entries entries;
        zip::ZipArchiveReader reader;
        EXPECT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(path(name))));
        std::vector<zip::ZipArchiveReader::Files> files;
        EXPECT_EQ(qv::ok, reader.getZipFiles(files));
        for (const auto& file : files)
            EXPECT_EQ(qv::ok, reader.uncompress(file.path, entries[file.path->value()]));
        return entries;
    }

    // A failed run: status 2, nothing on standard output, no result, no
    // temporary file, the report in the log.
    void expectFailure(const RunResult& r, const std::vector<std::string>& fragments) {
        EXPECT_EQ(2, r.status) << r.log;
        EXPECT_EQ("", r.out);
        EXPECT_FALSE(fs::exists(dir / "result"));
        EXPECT_EQ(0u, temporaryFiles());
        for (const std::string& fragment : fragments)
            EXPECT_NE(std::string::npos, r.log.find(fragment)) << fragment << "\n" << r.log;
    }
};

const Entries theBase = {{"/a.txt", "alpha\n"}, {"/b.txt", "beta\n"}, {"/dir/c.txt", "gamma\n"}};

// Edits of different entries merge, each entry keeping its own bytes.
TEST_F(MergeCommandTest, ZipEditsOfDifferentEntriesMerge) {
    Entries leg1 = theBase, leg2 = theBase;
    leg1["/a.txt"] = "alpha one\n";
    leg1["/new.txt"] = "added\n";
    leg2["/dir/c.txt"] = "gamma two\n";
    leg2.erase("/b.txt");
    writeZip("base.zip", theBase);
    writeZip("leg1.zip", leg1);
    writeZip("leg2.zip", leg2);
    const RunResult r = merge("zip-vessa-1.0", "base.zip", "leg1.zip", "leg2.zip", "result.zip");
    ASSERT_EQ(0, r.status) << r.log;
    EXPECT_EQ("", r.out);
    const Entries expected = {
        {"/a.txt", "alpha one\n"}, {"/dir/c.txt", "gamma two\n"}, {"/new.txt", "added\n"}};
    EXPECT_EQ(expected, readZip("result.zip"));
    EXPECT_EQ(0u, temporaryFiles());
}

// One entry changed differently in both legs cannot be resolved.
TEST_F(MergeCommandTest, ZipEntryChangedInBothLegsFails) {
    Entries leg1 = theBase, leg2 = theBase;
    leg1["/b.txt"] = "beta one\n";
    leg2["/b.txt"] = "beta two\n";
    writeZip("base.zip", theBase);
    writeZip("leg1.zip", leg1);
    writeZip("leg2.zip", leg2);
    const RunResult r = merge("zip-vessa-1.0", "base.zip", "leg1.zip", "leg2.zip");
    expectFailure(r, {"unable(117)",
                      "Unable to resolve conflict for object: descriptor = zip internal file, : key = /b.txt"});
}

// Without a change the result is leg 1, byte for byte; a leg equal to the
// base gives the other leg's bytes.
TEST_F(MergeCommandTest, UnchangedLegsCopyBytes) {
    Entries other = theBase;
    other["/a.txt"] = "changed\n";
    writeZip("base.zip", theBase);
    writeZip("same.zip", theBase);
    writeZip("other.zip", other);
    // Different bytes of the same entries: a later time stamp.
    struct Case {
        const char* leg1;
        const char* leg2;
        const char* expected;
    };
    const Case cases[] = {{"same.zip", "base.zip", "same.zip"},
                          {"base.zip", "other.zip", "other.zip"},
                          {"other.zip", "base.zip", "other.zip"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leg1) + " " + c.leg2);
        fs::remove(dir / "result");
        const RunResult r = merge("zip-vessa-1.0", "base.zip", c.leg1, c.leg2);
        ASSERT_EQ(0, r.status) << r.log;
        EXPECT_EQ(readFile(dir / c.expected), readFile(dir / "result"));
    }
}

// Missing options, unknown protocols and missing inputs end with status 2
// and a report in the log.
TEST_F(MergeCommandTest, BadCommandLinesFail) {
    writeZip("base.zip", theBase);
    struct Case {
        std::string args;
        std::vector<std::string> fragments;
        bool report; // the failure report follows the revision text
    };
    const Case cases[] = {
        {"-m -b base.zip -1 base.zip -2 base.zip", {"missing required parameter: result_file"}, false},
        {"-m -r result -2 base.zip", {"missing required parameter: base_file"}, false},
        {"-m -p zip -b base.zip -1 base.zip -2 base.zip -r result",
         {"unknown(119)", "unknown format: format = zip", "CALL STACK--------------------------",
          "\napps/dovetel/merge_app.cpp("},
         true},
        {"-m -p Zip-vessa-1.0 -b base.zip -1 base.zip -2 base.zip -r result", {"unknown(119)"}, true},
        {"-m -p xlsx-vessa-1.0 -b base.zip -1 base.zip -2 base.zip -r result",
         {"unknown format: format = xlsx-vessa-1.0"}, true},
        {"-m -p zip-vessa-1.0 -b base.zip -1 missing.zip -2 base.zip -r result",
         {"notFound(202)", "File not found: filename = missing.zip"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = run(c.args);
        expectFailure(r, c.fragments);
        const std::size_t revision = r.log.find("Rev. dovetel-files/");
        if (c.report) {
            ASSERT_NE(std::string::npos, revision);
            EXPECT_LT(revision, r.log.find(c.fragments[0]));
        } else {
            EXPECT_EQ(std::string::npos, revision);
        }
    }
}

// Damaged and hostile inputs, odd kinds of files and an unwritable result
// each end with a clear report, status 2 and nothing left behind.
TEST_F(MergeCommandTest, BadZipInputsFailCleanly) {
    Entries leg1 = theBase;
    leg1["/a.txt"] = "alpha one\n";
    writeZip("base.zip", theBase);
    writeZip("leg1.zip", leg1);
    writeFile("plain.zip", "this is no archive\n");
    const std::string whole = readFile(dir / "base.zip");
    writeFile("truncated.zip", whole.substr(0, whole.size() / 2));
    ziptest::writeCrafted(path("escape.zip"), {{"../evil.txt", "x"}});
    ziptest::writeCrafted(path("duplicate.zip"), {{"a.txt", "one"}, {"a.txt", "two"}});
    // Inflates far past what its header declares.
    ziptest::CraftedEntry bomb;
    bomb.name = "a.txt";
    bomb.raw = true;
    bomb.content = ziptest::rawDeflate(std::string(64 << 20, '\0'));
    bomb.declaredSize = 6;
    bomb.declaredCrc = ziptest::crcOf("alpha\n");
    ziptest::writeCrafted(path("bomb.zip"), {bomb});
    fs::create_directory(dir / "folder");
    ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));
    writeFile("blocker", "a file where a folder should be");

    struct Case {
        std::string leg2;
        std::string result;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"plain.zip", "result", {"inaccessible(108)"}},
        {"truncated.zip", "result", {"inaccessible(108)"}},
        {"escape.zip", "result", {"invalidDataFormat(403)", "../evil.txt"}},
        {"duplicate.zip", "result", {"invalidDataFormat(403)", "a.txt"}},
        {"bomb.zip", "result", {"The entry inflates past its declared size: path = /a.txt"}},
        {"folder", "result", {"inaccessible(108)", "The file is not a regular file: filename = folder"}},
        {"fifo", "result", {"inaccessible(108)", "The file is not a regular file: filename = fifo"}},
        {"base.zip", "blocker/result.zip", {"systemError(114)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg2 + " -> " + c.result);
        const std::string leg1File = c.leg2 == "base.zip" ? "leg1.zip" : "leg1.zip";
        const RunResult r = merge("zip-vessa-1.0", "base.zip", leg1File, c.leg2, c.result);
        expectFailure(r, c.fragments);
        EXPECT_FALSE(fs::exists(dir / "blocker" / "result.zip"));
    }
}

// Every damaged or hostile archive of the corpus as leg 2 ends in a merge or
// in a clean failure, never in a crash, a hang or a partial result.
TEST_F(MergeCommandTest, CorpusOfBadArchives) {
    const fs::path corpus = fs::path(dovetel_test::corpusFolder()) / "bad";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    writeZip("base.zip", theBase);
    Entries leg1 = theBase;
    leg1["/a.txt"] = "alpha one\n";
    writeZip("leg1.zip", leg1);
    std::vector<fs::path> files;
    for (fs::directory_iterator it(corpus), end; it != end; ++it)
        files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        fs::remove(dir / "result");
        const RunResult r = merge("zip-vessa-1.0", "base.zip", "leg1.zip", file.string());
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0u, temporaryFiles());
        if (r.status == 2) {
            EXPECT_FALSE(fs::exists(dir / "result"));
            EXPECT_NE(std::string::npos, r.log.find("CALL STACK")) << r.log;
        } else {
            // A merge wrote a complete, readable archive.
            readZip("result");
        }
    }
}

std::string numberedLines(int count, const std::string& end) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + end;
    return text;
}

// Changes at different lines of both legs merge; CRLF line ends stay, and
// a line one leg removed does not come back.
TEST_F(MergeCommandTest, TextChangesAtDifferentLinesMerge) {
    const std::string base = numberedLines(10, "\r\n");
    std::string leg1 = base, leg2 = base;
    leg1.replace(leg1.find("line 2\r\n"), 8, "line two\r\n");
    leg1.erase(leg1.find("line 5\r\n"), 8);
    leg2.replace(leg2.find("line 8\r\n"), 8, "line eight\r\n");
    leg2.insert(leg2.find("line 10\r\n"), "inserted\r\n");
    writeFile("base.txt", base);
    writeFile("leg1.txt", leg1);
    writeFile("leg2.txt", leg2);
    const RunResult r = merge("text-vessa-1.0", "base.txt", "leg1.txt", "leg2.txt");
    ASSERT_EQ(0, r.status) << r.log;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("line 1\r\nline two\r\nline 3\r\nline 4\r\nline 6\r\nline 7\r\nline eight\r\nline 9\r\ninserted\r\n"
              "line 10\r\n",
              readFile(dir / "result"));
    EXPECT_EQ(0u, temporaryFiles());
}

// One line changed differently in both legs: status 1, both versions kept.
TEST_F(MergeCommandTest, TextLineChangedInBothLegsIsAConflict) {
    const std::string base = numberedLines(6, "\n");
    std::string leg1 = base, leg2 = base;
    leg1.replace(leg1.find("line 3\n"), 7, "line three\n");
    leg2.replace(leg2.find("line 3\n"), 7, "line III\n");
    writeFile("base.txt", base);
    writeFile("leg1.txt", leg1);
    writeFile("leg2.txt", leg2);
    const RunResult r = merge("text-vessa-1.0", "base.txt", "leg1.txt", "leg2.txt");
    ASSERT_EQ(1, r.status) << r.log;
    const std::string result = readFile(dir / "result");
    EXPECT_NE(std::string::npos, result.find("line three\n")) << result;
    EXPECT_NE(std::string::npos, result.find("line III\n")) << result;
    EXPECT_EQ(0u, result.find("line 1\nline 2\n")) << result;
    EXPECT_NE(std::string::npos, result.find("line 4\nline 5\nline 6\n")) << result;
}

// Conflicting lines: where one leg's change lies inside a stretch the other
// changed, leg 1's lines of the whole stretch come first, then leg 2's, at
// the stretch's place; where a leg changed a stretch line for line, each
// line is a stretch of its own. Changes that do not overlap keep their order.
TEST_F(MergeCommandTest, TextConflictsLayLegOnesLinesBeforeLegTwos) {
    const std::string lf = "l1\nl2\nl3\nl4\n", crlf = "l1\r\nl2\r\nl3\r\nl4\r\n";
    const struct {
        const char* name;
        std::string base, leg1, leg2, merged;
    } rows[] = {
        {"leg 1 changes every line, leg 2 the last", "r0\nr1\nr2\nr3\nr4\n", "R0\nR1\nR2\nR3\nR4\n",
         "r0\nr1\nr2\nr3\nTWO\n", "R0\nR1\nR2\nR3\nR4\nTWO\n"},
        {"leg 1 turns the line ends into CRLF, leg 2 edits a line", lf, crlf, "l1\nTWO\nl3\nl4\n",
         "l1\r\nl2\r\nTWO\nl3\r\nl4\r\n"},
        {"leg 1 edits a line, leg 2 turns the line ends into CRLF", lf, "l1\nONE\nl3\nl4\n", crlf,
         "l1\r\nONE\nl2\r\nl3\r\nl4\r\n"},
        {"leg 1 turns three lines into one, leg 2 edits the middle one", "k\na\nb\nc\nz\n", "k\nN\nz\n",
         "k\na\nX\nc\nz\n", "k\nN\nX\nz\n"},
        {"leg 2 inserts a line after the first of leg 1's changed lines", "k\na\nb\nz\n", "k\nA\nB\nz\n",
         "k\na\nn\nb\nz\n", "k\nA\nn\nB\nz\n"},
        {"a line changed both ways", "a\nx\nc\n", "a\nx1\nc\n", "a\nx2\nc\n", "a\nx1\nx2\nc\n"},
        {"neighbouring lines changed one each keep their order", "k\na\nb\nz\n", "k\na\nB\nz\n",
         "k\nA\nb\nz\n", "k\nA\nB\nz\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile("base.txt", row.base);
        writeFile("leg1.txt", row.leg1);
        writeFile("leg2.txt", row.leg2);
        const RunResult r = merge("text-vessa-1.0", "base.txt", "leg1.txt", "leg2.txt");
        ASSERT_EQ(1, r.status) << r.log;
        EXPECT_EQ(row.merged, readFile(dir / "result"));
    }
}

// The lines of a "|"-separated list, each ended by a line feed.
std::string lines(const std::string& list) {
    std::string text = list + "\n";
    std::replace(text.begin(), text.end(), '|', '\n');
    return text;
}

// In runs of equal lines (blank lines, braces, dashes) each leg replacing or
// inserting a line at a different place, three lines or more apart, gives
// both edits at their places and status 0: no line is doubled, none lost,
// none moved; a line both legs replaced alike is replaced once.
TEST_F(MergeCommandTest, TextEditsInRunsOfEqualLinesStayAtTheirPlaces) {
    const struct {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* merged;
    } rows[] = {
        {"replacements in a run", "x|x|x|x|x", "x|A|x|x|x", "x|x|x|B|x", "x|A|x|B|x"},
        {"replacements in a run, the legs the other way round", "x|x|x|x|x", "x|x|x|B|x", "x|A|x|x|x",
         "x|A|x|B|x"},
        {"closing braces", "}|}|}|}|}", "} // a|}|}|}|}", "}|}|}|} // b|}", "} // a|}|}|} // b|}"},
        {"closing braces after a line of their own", "f() {|}|}|}|}|}|}", "f() {|} // a|}|}|}|}|}",
         "f() {|}|}|}|}|} // b|}", "f() {|} // a|}|}|}|} // b|}"},
        {"blank lines between paragraphs", "P1||||P2", "P1|A|||P2", "P1|||B|P2", "P1|A||B|P2"},
        {"blank lines only", "||||||", "|A|||||", "|||||B|", "|A||||B|"},
        {"a replacement and an insertion", "x|x|x|x|x", "x|A|x|x|x", "x|x|x|x|B|x", "x|A|x|x|B|x"},
        {"two insertions", "x|x|x|x|x|x|x|x", "x|A|x|x|x|x|x|x|x", "x|x|x|x|x|x|B|x", "x|A|x|x|x|x|x|B|x"},
        {"an insertion and a replacement", "x|x|x|x|x|x|x|x", "x|x|A|x|x|x|x|x|x", "x|x|x|x|x|x|x|B|x",
         "x|x|A|x|x|x|x|x|B|x"},
        {"far apart in a long run", "x|x|x|x|x|x|x|x|x|x", "x|x|x|A|x|x|x|x|x|x", "x|x|x|x|x|x|x|B|x|x",
         "x|x|x|A|x|x|x|B|x|x"},
        {"braces among blank lines", "a||}||}||b", "a||} // one||}||b", "a||}||}|two|b", "a||} // one||}|two|b"},
        {"dashes, the first and the last", "-|-|-|-|-|-", "-|-|-|-|-|- a", "- b|-|-|-|-|-", "- b|-|-|-|-|- a"},
        {"the same line replaced alike in both legs", "x|x|x|x|x", "x|x|C|x|x", "x|x|C|x|x", "x|x|C|x|x"},
        {"one line removed from each of two runs", "a|x|x|b|x|x|c", "a|x|b|x|x|c", "a|x|x|b|x|c", "a|x|b|x|c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile("base.txt", lines(row.base));
        writeFile("leg1.txt", lines(row.leg1));
        writeFile("leg2.txt", lines(row.leg2));
        const RunResult r = merge("text-vessa-1.0", "base.txt", "leg1.txt", "leg2.txt");
        EXPECT_EQ(0, r.status) << r.log;
        EXPECT_EQ(lines(row.merged), readFile(dir / "result"));
    }
}

// A leg identical to the base gives the other leg byte for byte, also
// without a final line feed; three identical files give leg 1.
TEST_F(MergeCommandTest, TextUnchangedLegCopiesTheOther) {
    writeFile("base.txt", "a\nb\nc\n");
    writeFile("other.txt", "a\r\nB\nc");
    writeFile("same.txt", "a\nb\nc\n");
    struct Case {
        const char* leg1;
        const char* leg2;
        const char* expected;
    };
    const Case cases[] = {{"base.txt", "other.txt", "other.txt"},
                          {"other.txt", "base.txt", "other.txt"},
                          {"same.txt", "base.txt", "same.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leg1) + " " + c.leg2);
        const RunResult r = merge("text-vessa-1.0", "base.txt", c.leg1, c.leg2);
        ASSERT_EQ(0, r.status) << r.log;
        EXPECT_EQ(readFile(dir / c.expected), readFile(dir / "result"));
    }
}

// Folders, FIFOs and missing files as text inputs end with status 2.
TEST_F(MergeCommandTest, BadTextInputsFailCleanly) {
    writeFile("base.txt", "a\n");
    writeFile("leg1.txt", "b\n");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));
    struct Case {
        const char* leg2;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"folder", {"inaccessible(108)", "The file is not a regular file: filename = folder"}},
        {"fifo", {"inaccessible(108)", "The file is not a regular file: filename = fifo"}},
        {"missing.txt", {"notFound(202)", "File not found: filename = missing.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg2);
        expectFailure(merge("text-vessa-1.0", "base.txt", "leg1.txt", c.leg2), c.fragments);
    }
}

// A result path that exists and is no regular file is refused with status
// 2 and left as it is; a link is followed and stays a link.
TEST_F(MergeCommandTest, ResultPathsThatAreNoRegularFile) {
    writeFile("base.txt", "a\n");
    writeFile("leg1.txt", "b\n");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));
    // The numbers of the null device, made here: no real device is touched.
    const bool device = ::mknod(path("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (!device)
        std::cout << "[ NOTE     ] no device node: mknod is not permitted here\n";
    struct Case {
        const char* result;
        mode_t type;
        std::string fragment;
    };
    const Case cases[] = {
        {"folder", S_IFDIR, "Result file is open and can not be saved."},
        {"fifo", S_IFIFO, "The result file is not a regular file: filename = " + path("fifo") + ", : kind = FIFO"},
        {"device", S_IFCHR,
         "The result file is not a regular file: filename = " + path("device") + ", : kind = character device"},
    };
    for (const Case& c : cases) {
        if (c.type == S_IFCHR && !device)
            continue;
        SCOPED_TRACE(c.result);
        const RunResult r = merge("text-vessa-1.0", "base.txt", "leg1.txt", "base.txt", c.result);
        EXPECT_EQ(2, r.status);
        EXPECT_NE(std::string::npos, r.log.find("systemError(114)")) << r.log;
        EXPECT_NE(std::string::npos, r.log.find(c.fragment)) << r.log;
        struct stat status;
        ASSERT_EQ(0, ::stat(path(c.result).c_str(), &status));
        EXPECT_EQ(c.type, status.st_mode & S_IFMT);
        EXPECT_EQ(0u, temporaryFiles());
    }
    EXPECT_TRUE(fs::is_empty(dir / "folder"));

    fs::create_symlink("folder/merged.txt", dir / "link");
    const RunResult r = merge("text-vessa-1.0", "base.txt", "leg1.txt", "base.txt", "link");
    EXPECT_EQ(0, r.status) << r.log;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link")));
    EXPECT_EQ("b\n", readFile(dir / "folder" / "merged.txt"));
}

} // namespace merge_command_test
