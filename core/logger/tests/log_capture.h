#ifndef DOVETEL_CORE_LOGGER_TESTS_LOG_CAPTURE_H
#define DOVETEL_CORE_LOGGER_TESTS_LOG_CAPTURE_H

// Collects what the logger writes to the console (Info and up) while it
// lives, in either console form ("Warning: text" or "|Warning|: text").

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace lgrtest {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts of the Warning records, in order, without the line feed the
    // console adds; a record runs on to the next line that starts one.
    std::vector<std::string> warnings();
    // Everything written to the console so far.
    std::string text();

private:
    std::ostringstream stream_;
    std::streambuf* saved_;
};

} // namespace lgrtest

#endif
