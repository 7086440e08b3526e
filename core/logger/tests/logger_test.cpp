#include "core/logger/file_logger.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace fs = boost::filesystem;

namespace logger_test {

std::string readFile(const fs::path& path) {
    std::ifstream in(path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Logger, SeverityNames) {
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
    struct Row { std::uint32_t kb; std::uintmax_t bytes; } rows[] = {
        {0, 100u << 20}, {1, 1u << 20}, {500, 1u << 20}, {1024, 1u << 20}, {4194304, std::uintmax_t(4) << 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kb);
        EXPECT_EQ(row.bytes, lgr::FileLogger::rotationBytes(row.kb));
    }
}

TEST(Logger, LogFilePath) {
    const fs::path relative = lgr::logFilePath("logs");
    EXPECT_TRUE(relative.is_absolute());
    EXPECT_EQ(fs::current_path() / "logs" / "dovetel_%02N.log", relative);
    // No directory: the private per-user temporary folder.
    const fs::path fallback = lgr::logFilePath("");
    EXPECT_EQ("dovetel_%02N.log", fallback.filename().string());
    EXPECT_EQ(fs::temp_directory_path(), fallback.parent_path().parent_path());
}

// The sinks are process-wide, so one test sets them up and checks both.
TEST(Logger, SinksFormatsAndFilter) {
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("dovetel-log-%%%%-%%%%");
    std::ostringstream console;
    std::streambuf* saved = std::clog.rdbuf(console.rdbuf());

    lgr::FileLogger::init(true, (dir / "dovetel_%02N.log").string(), 0);
    lgr::FileLogger::setSeverityFilter(lgr::Log);
    {
        lgr::ScopeIndicator outer("outer");
        lgr::ScopeIndicator inner("inner");
    }
    LGR_LOG(lgr::Info) << "shown on both";
    lgr::FileLogger::setSeverityFilter(lgr::Critical);
    LGR_LOG(lgr::Error) << "filtered out";
    LGR_LOG(lgr::Critical) << "still shown";
    lgr::FileLogger::setSeverityFilter(static_cast<lgr::severity_level>(8));
    LGR_LOG(lgr::Critical) << "nothing passes level 8";
    boost::log::core::get()->flush();
    std::clog.rdbuf(saved);

    EXPECT_EQ("|Info|: shown on both\n|Critical|: still shown\n", console.str());

    const std::string log = readFile(dir / "dovetel_00.log");
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line;
    const std::regex record(R"(\[[^\]]+\] \{\S+\} \(\S+\) \|(\w+)\|: (.*))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, record))
            messages.push_back(m[1].str() + " " + m[2].str());
        else
            messages.push_back("continued:" + line);
    }
    const std::string first = "Debug --> f" + std::to_string(lgr::ScopeIndicator::s_id_number - 1);
    const std::string second = "Debug --> f" + std::to_string(lgr::ScopeIndicator::s_id_number.load());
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
