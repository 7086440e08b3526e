/*
 * Redirects std::clog into a string stream while a LogCapture lives, and splits what arrived there
 * back into records. The constructor swaps the stream buffer and the destructor puts the old one
 * back, so nested captures must end in the reverse order of their start. Reading goes through
 * text, which flushes the logging core first.
 */
#include "core/logger/tests/log_capture.h"

#include <boost/log/core/core.hpp>

#include <iostream>

namespace lgrtest {

namespace {

// The length of the record head ("Warning: ", "|Warning|: ") that starts
// the line, 0 when the line starts no record; the severity goes to `name`.
std::size_t recordHead(const std::string& line, std::string& name) {
    static const char* const severities[] = {"Log",  "Debug",   "Analyze", "Normal",
                                             "Info", "Warning", "Error",   "Critical"};
    for (const char* severity : severities) {
        for (const std::string& head : {std::string(severity) + ": ", "|" + std::string(severity) + "|: "}) {
            // compare stops at the end of the line, so one shorter than the head just fails to
            // match.
            if (line.compare(0, head.size(), head) == 0) {
                name = severity;
                return head.size();
            }
        }
    }
    return 0;
}

} // namespace

LogCapture::LogCapture() : saved_(std::clog.rdbuf(stream_.rdbuf())) {}

LogCapture::~LogCapture() { std::clog.rdbuf(saved_); }

std::vector<std::string> LogCapture::warnings() {
    std::vector<std::string> found;
    bool inWarning = false;
    std::istringstream lines(text());
    for (std::string line; std::getline(lines, line);) {
        std::string severity;
        const std::size_t head = recordHead(line, severity);
        // A line without a head continues the record before it: the lines "Warning: a", "b" and
        // "Info: c" give one text, "a" and "b" joined by a line feed.
        if (head) {
            inWarning = severity == "Warning";
            if (inWarning)
                found.push_back(line.substr(head));
        } else if (inWarning) {
            found.back() += "\n" + line;
        }
    }
    return found;
}

std::string LogCapture::text() {
    boost::log::core::get()->flush();
    return stream_.str();
}

} // namespace lgrtest
