#include "apps/dovetel/tests/program_test.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = boost::filesystem;

namespace command_line_test {

using dovetel_test::RunResult;
using dovetel_test::readFile;

class CommandLineTest : public dovetel_test::ProgramTest {
protected:
    void writeConfig(const std::string& text) { writeFile("config.ini", text); }
};

// No mode: a hint on standard output and status 1.
TEST_F(CommandLineTest, NoModePrintsTheHint) {
    RunResult r = run("");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("dovetel-files -h for help\n", r.out);
    // Only the engine's shut-down records reach the console.
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(0u, line.find("Info: memory ")) << line;
}

// Help wins over every mode and lists the option groups in key order, each
// group's options in their order, with the defaults as they are shown.
TEST_F(CommandLineTest, HelpListsEveryGroupInKeyOrder) {
    const RunResult help = run("-h");
    EXPECT_EQ(0, help.status);
    for (const char* args : {"--help -m", "-m -h -c"}) {
        SCOPED_TRACE(args);
        const RunResult r = run(args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(help.out, r.out);
    }
    EXPECT_EQ(0u, help.out.find("Dovetel - a command line interface to merge or compare XML document formats.\n"
                                "   usage: dovetel-files -m|c [-b basefile] -1 file1 -2 file2 -r outputfile\n\n"));
    // Groups of a lower rank come first; the merge groups share a key.
    const struct {
        const char* title;
        int rank;
        std::vector<std::string> options;
    } groups[] = {
        {"Application options:", 0, {"-p [ --protocol ] arg (=docx-vessa-1.0)"}},
        // The word-by-word default shown by its name.
        {"Docx Merge options:", 1,
         {"--docx.merge.wordByWord arg (=smart)", "--docx.merge.autoAcceptTrackChanges arg (=0)",
          "--docx.merge.trackChanges arg (=0)", "--docx.merge.addFieldDirtyFlag arg (=0)",
          "--docx.debug.notesIdOffset arg (=0)", "--docx.debug.numberingIdOffset arg (=0)",
          "--docx.debug.objectIdOffset arg (=0)", "--docx.debug.shapeIdOffset arg (=0)",
          "--docx.debug.wpDocPrIdOffset arg (=0)", "--docx.debug.trackChangesIdOffset arg (=0)"}},
        {"Ooxml Merge options:", 1,
         {"--ooxml.merge.partElementLimit arg (=500000)", "--ooxml.merge.runElementLimit arg (=1500000)",
          "--ooxml.debug.activeXFilesIdOffset arg (=0)", "--ooxml.debug.relationshipIdOffset arg (=0)",
          "--ooxml.debug.chartFilesIdOffset arg (=0)", "--ooxml.debug.customXmlFilesIdOffset arg (=0)",
          "--ooxml.debug.embeddingsFilesIdOffset arg (=0)", "--ooxml.debug.diagramsFilesIdOffset arg (=0)",
          "--ooxml.debug.drawingFilesIdOffset arg (=0)", "--ooxml.debug.mediaFilesIdOffset arg (=0)",
          "--ooxml.debug.themeFilesIdOffset arg (=0)"}},
        {"Pptx Merge options:", 1,
         {"--pptx.merge.addConflictComments arg (=0)", "--pptx.debug.commentFilesIdOffset arg (=0)",
          "--pptx.debug.notesSlideFilesIdOffset arg (=0)", "--pptx.debug.slideFilesIdOffset arg (=0)",
          "--pptx.debug.slideLayoutFilesIdOffset arg (=0)", "--pptx.debug.slideMasterFilesIdOffset arg (=0)"}},
        {"Memory Manager options:", 2, {}},
        {"Logger options:", 3, {"-D [ --log.level ] arg (=3)"}},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.title);
        std::size_t at = help.out.find(group.title);
        ASSERT_NE(std::string::npos, at);
        for (const auto& other : groups) {
            if (other.rank < group.rank) {
                EXPECT_LT(help.out.find(other.title), at) << other.title;
            }
        }
        for (const std::string& option : group.options) {
            const std::size_t next = help.out.find(option, at);
            ASSERT_NE(std::string::npos, next) << option;
            at = next;
        }
    }
}

// Version: the two banner lines and the revision text, also with a mode.
TEST_F(CommandLineTest, VersionPrintsBannersAndRevision) {
    for (const char* args : {"-V", "--version -m"}) {
        SCOPED_TRACE(args);
        RunResult r = run(args);
        EXPECT_EQ(0, r.status);
        std::istringstream lines(r.out);
        std::string line1, line2, revision, extra;
        ASSERT_TRUE(std::getline(lines, line1) && std::getline(lines, line2) && std::getline(lines, revision));
        EXPECT_FALSE(std::getline(lines, extra));
        EXPECT_TRUE(std::regex_match(revision, std::regex(R"(Rev\. dovetel-files/[^/]+/[^/]+/[^ ]+ \(\d{4}/\d{2}/\d{2}\)\.)")))
            << revision;
    }
}

// A configuration file that cannot be used ends the run before any mode,
// with status 2 and a message naming the file: a key that no module
// declares, a malformed line, or a file named with -x that cannot be read.
TEST_F(CommandLineTest, ConfigurationFileErrorsEndTheRunNamingTheFile) {
    writeFile("other.ini", "[log]\nnot a setting\n");
    fs::create_directories(dir / "folder.ini");
    struct Row {
        const char* name;
        std::string config; // config.ini in the working folder; empty: none
        std::string args;
        std::vector<std::string> fragments;
    };
    const Row rows[] = {
        {"undeclared key", "log.colour = blue\n", "-V",
         {"boost::program_options parse error:", "invalidArgument (402)", "config.ini: ", "log.colour"}},
        {"malformed line given with -x", "", "-V -x other.ini",
         {"boost::program_options parse error:", "invalidArgument (402)", "other.ini: ", "not a setting"}},
        {"missing file given with -x", "", "-V -x missing.ini",
         {"inaccessible (108)", "The configuration file cannot be read: filename = missing.ini"}},
        {"folder given with -x", "", "-V --config folder.ini",
         {"inaccessible (108)", "The configuration file cannot be read: filename = folder.ini"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "config.ini");
        if (!row.config.empty())
            writeConfig(row.config);
        RunResult r = run(row.args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(std::string::npos, r.out.find("Rev. ")) << "no mode may start";
        const std::string output = r.out + r.err;
        for (const std::string& fragment : row.fragments)
            EXPECT_NE(std::string::npos, output.find(fragment)) << fragment << " in " << output;
    }
}

// A run that cannot start ends with the failure status of its mode: 1 when
// it asks for compare mode alone, 2 in merge mode (which wins over compare)
// and without a mode. The mode is read from the command line also when the
// command line itself does not parse.
TEST_F(CommandLineTest, StartUpFailuresEndWithTheStatusOfTheMode) {
    const struct {
        const char* args;
        int status;
    } rows[] = {
        {"-c -x missing.ini", 1},
        {"--compare --log.level x", 1},
        {"--comp -1 a.docx -2 b.docx -r report.html stray", 1},
        {"-m -c -x missing.ini", 2},
        {"-m --log.level x", 2},
        {"--log.level x", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const RunResult r = run(row.args);
        EXPECT_EQ(row.status, r.status);
        EXPECT_NE(std::string::npos, r.err.find("start-up failed")) << r.err;
    }
}

// Options that no module declares are ignored, as the command-line rules
// say, but each is named in a Warning on standard error and in the log;
// abbreviations of declared options are no such option.
TEST_F(CommandLineTest, UnknownOptionsAreIgnoredWithAWarning) {
    const RunResult r = run("--bogus --docx.merge.autoAcceptTrackedChanges=1 -z --log.lev 3 -V");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find("Rev. "));
    for (const char* option : {"--bogus", "--docx.merge.autoAcceptTrackedChanges", "-z"}) {
        const std::string warning = std::string("unknown option ") + option + " ignored";
        EXPECT_NE(std::string::npos, r.err.find("Warning: " + warning)) << r.err;
        EXPECT_NE(std::string::npos, r.log.find("|Warning|: " + warning)) << r.log;
    }
    std::size_t warnings = 0;
    for (std::size_t at = r.err.find("Warning:"); at != std::string::npos; at = r.err.find("Warning:", at + 1))
        ++warnings;
    EXPECT_EQ(3u, warnings) << r.err;
}

// Every default the help shows is a value its option takes: all of them
// given back on one command line start a run that ends without a mode.
TEST_F(CommandLineTest, DefaultsShownInHelpAreAccepted) {
    const RunResult help = run("-h", false);
    ASSERT_EQ(0, help.status);
    static const std::regex shown(R"(--([\w.]+) \]? ?arg \(=([^)]*)\))");
    std::string args;
    int count = 0;
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), shown), end; it != end; ++it) {
        // A configuration file named on the command line has to exist.
        if ((*it)[1] == "config")
            continue;
        args += " --" + (*it)[1].str() + "='" + (*it)[2].str() + "'";
        ++count;
    }
    EXPECT_LT(20, count) << help.out;
    const RunResult r = run(args, false);
    EXPECT_EQ(1, r.status) << args << "\n" << r.err;
    EXPECT_EQ("dovetel-files -h for help\n", r.out);
}

// Without -x a missing config.ini in the working folder is no error.
TEST_F(CommandLineTest, MissingDefaultConfigurationFileIsSkipped) {
    EXPECT_EQ(0, run("-V").status);
}

// The log file gets the record format; a command-line value beats the file's.
TEST_F(CommandLineTest, LogFileFormatAndPrecedence) {
    const fs::path fromFile = dir / "file-logs";
    const fs::path fromCommandLine = dir / "cli-logs";
    writeConfig("log.directory = " + fromFile.string() + "\nlog.level = 0\n");
    RunResult r = run("-V --log.directory " + fromCommandLine.string(), false);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(fs::exists(fromFile));
    const std::string log = readFile(fromCommandLine / "dovetel_00.log");
    std::istringstream lines(log);
    std::string first, second;
    ASSERT_TRUE(std::getline(lines, first));
    EXPECT_TRUE(std::regex_match(
        first, std::regex(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d+\] \{\S+\} \(\S+\) \|Log\|: FileLogger initialized Logger)")))
        << first;
    ASSERT_TRUE(std::getline(lines, second));
    EXPECT_EQ("", second);
}

// A log directory that cannot be made never stops the program.
TEST_F(CommandLineTest, UnwritableLogDirectoryOnlyWarns) {
    std::ofstream((dir / "blocker").string()) << "a file, not a folder";
    RunResult r = run("-V --log.directory " + (dir / "blocker" / "logs").string(), false);
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find("Rev. "));
    EXPECT_NE(std::string::npos, r.err.find("warning: the log cannot be written"));
    EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning")) << "warned once";
}

// Option values are checked when they are parsed, from the command line and
// from config.ini: a package or presentation offset that is negative or too
// large ends the run before any mode, with the option named, and
// "memory.profiling" is a command-line option only.
TEST_F(CommandLineTest, OptionValuesAreCheckedAtParsing) {
    const std::string range = " must lie between 0 and 1000000000000000000";
    const struct {
        const char* config; // config.ini; empty: none
        const char* args;
        int status;
        std::string message;
    } rows[] = {
        {"", "-V --ooxml.debug.mediaFilesIdOffset 10", 0, ""},
        {"ooxml.debug.themeFilesIdOffset = 3\n", "-V", 0, ""},
        {"", "-V --pptx.debug.slideFilesIdOffset 5 --pptx.merge.addConflictComments 1", 0, ""},
        {"", "-V --memory.profiling 1", 0, ""},
        {"", "-V --ooxml.debug.themeFilesIdOffset=-1", 2, range},
        {"", "-V --ooxml.debug.relationshipIdOffset -5", 2, range},
        {"ooxml.debug.mediaFilesIdOffset = -2\n", "-V", 2, "ooxml.debug.mediaFilesIdOffset" + range + ", not -2"},
        {"", "-V --pptx.debug.slideFilesIdOffset=-1", 2, "pptx.debug."},
        {"", "-V --pptx.debug.commentFilesIdOffset 1000000000000000001", 2, "pptx.debug."},
        {"", "-V --pptx.debug.slideMasterFilesIdOffset 99999999999999999999", 2, "pptx.debug."},
        {"pptx.debug.notesSlideFilesIdOffset = -3\n", "-V", 2,
         "pptx.debug.notesSlideFilesIdOffset" + range + ", not -3"},
        {"memory.profiling = 1\n", "-V", 2, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.config) + row.args);
        fs::remove(dir / "config.ini");
        if (*row.config)
            writeConfig(row.config);
        const RunResult r = run(row.args);
        EXPECT_EQ(row.status, r.status) << r.err;
        EXPECT_EQ(row.status == 0, r.out.find("Rev. ") != std::string::npos) << "no mode may start";
        EXPECT_NE(std::string::npos, r.err.find(row.message)) << r.err;
    }
}

// However the program is started (plainly, with settings of the C library
// given by the caller, or by the dynamic loader called by name), the run is
// the one asked for: its arguments, relative to the working folder, give
// the merged file, and the loader's own command line never takes over.
TEST_F(CommandLineTest, EveryWayOfStartingRunsTheCommand) {
    const fs::path loader = "/lib64/ld-linux-x86-64.so.2";
    writeFile("base.txt", "one\ntwo\nthree\n");
    writeFile("leg1.txt", "one\ntwo changed\nthree\n");
    writeFile("leg2.txt", "one\ntwo\nthree\nfour\n");
    struct Row {
        const char* name;
        std::string prefix;
    };
    const Row rows[] = {
        {"plainly", ""},
        {"other settings", "GLIBC_TUNABLES='glibc.malloc.perturb=0' "},
        {"the caller's own heap setting", "GLIBC_TUNABLES='glibc.malloc.hugetlb=0' "},
        {"by the loader", "'" + loader.string() + "' "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The address sanitizer's run-time wants the program loaded by the system.
        if (row.prefix[0] == '\'' && (!fs::exists(loader) || !dovetel_test::addressSpaceLimitsWork()))
            continue;
        environment = row.prefix;
        fs::remove(dir / "result.txt");
        // Profiling frees what the program would leave at exit, for the leak checker.
        const RunResult r =
            run("-m -p text-vessa-1.0 -b base.txt -1 leg1.txt -2 leg2.txt -r result.txt --memory.profiling 1");
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("one\ntwo changed\nthree\nfour\n", readFile(dir / "result.txt"));
    }
}

} // namespace command_line_test
