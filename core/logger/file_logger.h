#ifndef DOVETEL_CORE_LOGGER_FILE_LOGGER_H
#define DOVETEL_CORE_LOGGER_FILE_LOGGER_H

#include "core/logger/logger.h"

#include <boost/log/sources/severity_logger.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace lgr {

// The process-wide severity logger and its two sinks.
class FileLogger {
public:
    typedef lgr::severity_level severity_level;
    typedef boost::log::sources::severity_logger_mt<severity_level> logger_type;

    static logger_type& src();

    // Adds the rotating file sink (none for an empty path) and the
    // standard-error sink. A log file that cannot be written is reported
    // once on standard error.
    static void init(bool obfuscated, const std::string& logFilePath, std::uint32_t maxSizeKb);
    static void setSeverityFilter(severity_level level);

    // Rotation size in bytes for a size in kilobytes (0: 100 MiB; at least 1 MiB).
    static std::uintmax_t rotationBytes(std::uint32_t maxSizeKb);
};

// The logger started at start-up from the logger options.
class GlobalLogger : public FileLogger {
public:
    GlobalLogger();
    ~GlobalLogger();
};

typedef boost::shared_ptr<GlobalLogger> GlobalLoggerSPtr;
extern GlobalLoggerSPtr gLogger;

// Where the log file goes: the configured directory or the private temporary
// folder; empty when there is none, with the reason in refusal.
std::string logFilePath(const std::string& configuredDirectory, std::string& refusal);

// Makes a configured log folder when missing (mode 0700) and checks that no
// other user can put a file or a link in it: it belongs to the caller or
// root and neither group nor others may write to it. False with the reason
// otherwise.
bool usableLogFolder(const std::string& folder, std::string& refusal);

} // namespace lgr

#endif
