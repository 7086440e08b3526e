/*
 * Checks the logger from its pure helpers up to its real output. Severity names and rotation sizes
 * are compared against tables, and the folder rules are tried on scratch folders with a random
 * name under the temporary directory. The last test starts the sinks, logs under changing filters
 * and compares both the console text and the log file. The environment variable and the std::clog
 * buffer that tests replace are process-wide, so they are put back before the results are
 * compared.
 */
#include "core/logger/file_logger.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace logger_test {

// A file that cannot be opened gives an empty string, so the failure shows up in the caller's
// comparison.
std::string readFile(const fs::path& path) {
    std::ifstream in(path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Logger, SeverityNames) {
    // 9 and -1 lie on either side of the named values and must print as numbers instead of
    // indexing the name table.
    struct Row { int value; const char* text; } rows[] = {
        {0, "Log"}, {3, "Normal"}, {7, "Critical"}, {9, "Severity 9"}, {-1, "Severity -1"},
    };
    for (const Row& row : rows) {
        std::ostringstream out;
        out << static_cast<lgr::severity_level>(row.value);
        EXPECT_EQ(row.text, out.str());
    }
}

TEST(Logger, RotationSize) {
    // 1 and 500 KB are raised to the 1 MiB floor, and 1024 KB is exactly that floor. 4194304 KB is
    // 2^32 bytes, which a 32-bit product would wrap to 0, so the last row needs the multiplication
    // done in 64 bits.
    struct Row { std::uint32_t kb; std::uintmax_t bytes; } rows[] = {
        {0, 100u << 20}, {1, 1u << 20}, {500, 1u << 20}, {1024, 1u << 20}, {4194304, std::uintmax_t(4) << 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kb);
        EXPECT_EQ(row.bytes, lgr::FileLogger::rotationBytes(row.kb));
    }
}

TEST(Logger, LogFilePath) {
    std::string refusal;
    const fs::path relative = lgr::logFilePath("logs", refusal);
    EXPECT_TRUE(relative.is_absolute());
    // A relative directory is resolved against the current one. %02N is the file counter that
    // Boost.Log fills in when it opens a file, so the path still holds it literally.
    EXPECT_EQ(fs::current_path() / "logs" / "dovetel_%02N.log", relative);
    // No directory: the private per-user temporary folder.
    const fs::path fallback = lgr::logFilePath("", refusal);
    EXPECT_EQ("dovetel_%02N.log", fallback.filename().string());
    // The first parent_path drops the file name, the second the per-user folder.
    EXPECT_EQ(fs::temp_directory_path(), fallback.parent_path().parent_path());
    EXPECT_EQ("", refusal);
}

// Without a private temporary folder there is no log file: never the shared
// folder itself, where another user may have put a link under its name.
TEST(Logger, NoLogFileWithoutAPrivateFolder) {
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("dovetel-log-%%%%-%%%%");
    fs::create_directories(scratch);
    // This is the name the fallback folder has for the current user. It is made beforehand with
    // read access for others, so the logger finds it there and has to refuse it.
    const fs::path refused = scratch / ("dovetel-" + std::to_string(::geteuid()));
    fs::create_directory(refused);
    fs::permissions(refused, fs::owner_all | fs::others_read | fs::others_exe);
    const char* old = std::getenv("TMPDIR");
    // The value is copied before setenv runs, because changing the variable may invalidate the
    // pointer from getenv.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    std::string refusal;
    const std::string path = lgr::logFilePath("", refusal);
    // TMPDIR is restored before the first expectation, as the tests that follow in this process
    // use it too.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ("", path);
    EXPECT_NE(std::string::npos, refusal.find("not private to the current user: " + refused.string())) << refusal;
    fs::remove_all(scratch);
}

// A configured log folder is made private when missing, and refused when
// another user could put a file or a link in it.
TEST(Logger, ALogFolderOthersMayWriteToIsRefused) {
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("dovetel-log-%%%%-%%%%");
    fs::create_directories(scratch);
    // Each row builds one folder and names the start of the expected refusal. The modes are set
    // with chmod, which the umask does not trim, so a folder gets exactly the bits written in its
    // row.
    struct Row {
        const char* name;
        void (*prepare)(const fs::path& folder);
        const char* refusal; // empty when usable
    } rows[] = {
        {"missing, with a missing parent", [](const fs::path&) {}, ""},
        {"the caller's, others may read", [](const fs::path& f) { fs::create_directory(f); ::chmod(f.c_str(), 0755); },
         ""},
        {"writable by the group", [](const fs::path& f) { fs::create_directory(f); ::chmod(f.c_str(), 0775); },
         "other users may write to the log directory "},
        {"shared and sticky", [](const fs::path& f) { fs::create_directory(f); ::chmod(f.c_str(), 01777); },
         "other users may write to the log directory "},
        {"another user's", [](const fs::path& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0755);
             // Giving a folder away needs root. Without it the folder is opened to everyone
             // instead, which must lead to the same refusal.
             if (::chown(f.c_str(), 65534, 65534) != 0)
                 fs::permissions(f, fs::all_all); // not root: refused all the same
         },
         "other users may write to the log directory "},
        {"a file", [](const fs::path& f) { std::ofstream(f.string()) << "x"; },
         "the log directory is not a directory: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = scratch / "parent" / "logs";
        fs::remove_all(scratch / "parent");
        // The first row is recognised by its function pointer. Nothing is created for it, not even
        // the parent, so usableLogFolder has to make both levels itself.
        if (row.prepare != rows[0].prepare) {
            fs::create_directory(scratch / "parent");
            row.prepare(folder);
        }
        std::string refusal;
        EXPECT_EQ(*row.refusal == 0, lgr::usableLogFolder(folder.string(), refusal));
        if (*row.refusal) {
            // A find result of 0 means that the message starts with the reason and the folder;
            // more text may follow.
            EXPECT_EQ(0u, refusal.find(row.refusal + folder.string())) << refusal;
        } else {
            EXPECT_EQ("", refusal);
            EXPECT_TRUE(fs::is_directory(folder));
        }
        if (row.prepare == rows[0].prepare) {
            struct stat info;
            ASSERT_EQ(0, ::stat(folder.c_str(), &info));
            // The mask drops the file type but keeps the set-id and sticky bits, so the mode must
            // be 0700 with none of those set.
            EXPECT_EQ(0700u, info.st_mode & 07777);
        }
    }
    fs::remove_all(scratch);
}

// The sinks are process-wide, so one test sets them up and checks both.
TEST(Logger, SinksFormatsAndFilter) {
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("dovetel-log-%%%%-%%%%");
    std::ostringstream console;
    // The console sink writes through std::clog, so the buffer is swapped before init to catch its
    // output from the first record on.
    std::streambuf* saved = std::clog.rdbuf(console.rdbuf());

    lgr::FileLogger::init(true, (dir / "dovetel_%02N.log").string(), 0);
    lgr::FileLogger::setSeverityFilter(lgr::Log);
    {
        // Locals are destroyed in reverse order, so inner writes its exit record before outer
        // does.
        lgr::ScopeIndicator outer("outer");
        lgr::ScopeIndicator inner("inner");
    }
    LGR_LOG(lgr::Info) << "shown on both";
    lgr::FileLogger::setSeverityFilter(lgr::Critical);
    LGR_LOG(lgr::Error) << "filtered out";
    LGR_LOG(lgr::Critical) << "still shown";
    // 8 is one above Critical, so even the highest named severity fails the comparison.
    lgr::FileLogger::setSeverityFilter(static_cast<lgr::severity_level>(8));
    LGR_LOG(lgr::Critical) << "nothing passes level 8";
    // Flushing comes before std::clog is restored and the file is read, so that no record is still
    // held back in a sink.
    boost::log::core::get()->flush();
    std::clog.rdbuf(saved);

    // The scope records are missing here although the filter let them pass: Debug is below Info,
    // where the console starts.
    EXPECT_EQ("|Info|: shown on both\n|Critical|: still shown\n", console.str());

    const std::string log = readFile(dir / "dovetel_00.log");
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line;
    // The bracketed, braced and parenthesised fields vary from run to run and are only matched for
    // shape; the two groups keep the severity and the text.
    const std::regex record(R"(\[[^\]]+\] \{\S+\} \(\S+\) \|(\w+)\|: (.*))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, record))
            messages.push_back(m[1].str() + " " + m[2].str());
        else
            messages.push_back("continued:" + line);
    }
    // The counter holds the last id given out, that of inner, and outer has the one before: at 2
    // the records read f1 and f2. The ids are computed because scopes opened earlier in the
    // process also raise the counter.
    const std::string first = "Debug --> f" + std::to_string(lgr::ScopeIndicator::s_id_number - 1);
    const std::string second = "Debug --> f" + std::to_string(lgr::ScopeIndicator::s_id_number.load());
    // The record written by init ends in a line feed of its own, which leaves the empty continued
    // line after it.
    EXPECT_EQ((std::vector<std::string>{
                  "Log FileLogger initialized Logger", "continued:",
                  first + " = outer", second + " = inner",
                  "Debug <-- f" + std::to_string(lgr::ScopeIndicator::s_id_number.load()),
                  "Debug <-- f" + std::to_string(lgr::ScopeIndicator::s_id_number - 1),
                  "Info shown on both", "Critical still shown"}),
              messages);
    fs::remove_all(dir);
}

} // namespace logger_test
