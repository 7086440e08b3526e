#ifndef DOVETEL_CORE_LOGGER_LOGGER_H
#define DOVETEL_CORE_LOGGER_LOGGER_H

// Writing log records. Light on purpose: the logging library stays behind
// file_logger.h, so modules only pay for a string stream.
//
//   LGR_LOG(lgr::Warning) << "part " << name << " skipped";

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <sstream>
#include <string>

namespace lgr {

enum severity_level : std::int32_t {
    Log = 0,
    Debug = 1,
    Analyze = 2,
    Normal = 3,
    Info = 4,
    Warning = 5,
    Error = 6,
    Critical = 7,
};

// Prints "Log" ... "Critical", or "Severity " and the number.
std::ostream& operator<<(std::ostream& out, severity_level level);

// True when a record of this severity would pass the global filter.
bool isEnabled(severity_level level);

// Writes one record through the process-wide logger.
void write(severity_level level, const std::string& text);

// Collects one record's text and writes it when destroyed.
class RecordStream {
public:
    explicit RecordStream(severity_level level) : level_(level) {}
    // A record that finds no memory to be written is dropped.
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;
    std::ostream& stream() { return stream_; }

private:
    severity_level level_;
    std::ostringstream stream_;
};

// Entry and exit records of a scope, paired by a process-wide id.
class ScopeIndicator {
public:
    explicit ScopeIndicator(const char* scopeName);
    ~ScopeIndicator();
    ScopeIndicator(const ScopeIndicator&) = delete;
    ScopeIndicator& operator=(const ScopeIndicator&) = delete;

    std::int32_t id;
    static std::atomic<std::int32_t> s_id_number;
};

} // namespace lgr

#define LGR_LOG(level)                 \
    if (!::lgr::isEnabled(level)) {    \
    } else                             \
        ::lgr::RecordStream(level).stream()

#endif
