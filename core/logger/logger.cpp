/*
 * Turns a severity and a text into one Boost.Log record, and answers cheaply whether such a record
 * is wanted at all. LGR_LOG asks isEnabled first; the text streamed after it gathers in a
 * RecordStream, whose destructor passes it to write. Two atomics shared by all threads, the
 * threshold and the sinks-ready flag, decide together whether a record goes on.
 */
#include "core/logger/file_logger.h"

#include <boost/log/sources/record_ostream.hpp>

#include <ostream>

namespace lgr {

namespace {
// Lowest severity that passes; kept beside the library's filter so that a
// disabled record costs one load. Until sinks exist nothing is written.
std::atomic<std::int32_t> gThreshold{Log};
std::atomic<bool> gSinksReady{false};
} // namespace

namespace detail {
void setThreshold(severity_level level) { gThreshold.store(level); }
void setSinksReady(bool ready) { gSinksReady.store(ready); }
} // namespace detail

std::ostream& operator<<(std::ostream& out, severity_level level) {
    static const char* const names[] = {"Log", "Debug", "Analyze", "Normal",
                                        "Info", "Warning", "Error", "Critical"};
    if (level >= Log && level <= Critical)
        out << names[level];
    else
        out << "Severity " << static_cast<std::int32_t>(level);
    return out;
}

bool isEnabled(severity_level level) {
    return gSinksReady.load(std::memory_order_relaxed) &&
           level >= gThreshold.load(std::memory_order_relaxed);
}

void write(severity_level level, const std::string& text) {
    if (!isEnabled(level))
        return;
    FileLogger::logger_type& logger = FileLogger::src();
    boost::log::record record = logger.open_record(boost::log::keywords::severity = level);
    // The library's own filter can still turn the record down, and it then tests false.
    if (record) {
        boost::log::record_ostream stream(record);
        stream << text;
        // The text may sit in the stream's buffer until this flush, so it has to come before the
        // record is moved away.
        stream.flush();
        logger.push_record(boost::move(record));
    }
}

std::atomic<std::int32_t> ScopeIndicator::s_id_number{0};

RecordStream::~RecordStream() {
    // Destructors are noexcept by default: an exception let out here would end the process.
    try {
        write(level_, stream_.str());
    } catch (...) {
    }
}

ScopeIndicator::ScopeIndicator(const char* scopeName) : id(++s_id_number) {
    LGR_LOG(Debug) << "--> f" << id << " = " << scopeName;
}

ScopeIndicator::~ScopeIndicator() { LGR_LOG(Debug) << "<-- f" << id; }

} // namespace lgr
