/*
 * Sets up Boost.Log and decides where the log file goes. The logger is registered at level 9 of
 * the global start-up; its constructor works out the path, checks a configured folder, lets init
 * attach the sinks and then sets the severity filter. Without a usable path, the console sink is
 * attached alone. Sink failures go to SinkFailureHandler, which prints one warning per process.
 * The file sink and its stream pointer are shared between the open and close handlers and the
 * destructor, which flushes and checks the file at shut-down.
 */
#include "core/logger/file_logger.h"

#include "core/global/global_object_manager.h"
#include "core/logger/logger_configuration.h"
#include "core/primitive/system/temp_local_file.h"

#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/current_process_id.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include <sys/stat.h>

namespace logging = boost::log;
namespace sinks = boost::log::sinks;

namespace lgr {

namespace detail {
void setThreshold(severity_level level);
void setSinksReady(bool ready);
} // namespace detail

// Filled and released by the two callbacks registered below, so it is empty until level 9 of the
// start-up has run.
GlobalLoggerSPtr gLogger;

namespace {

// Boost.Log replaces %02N by the file counter with at least two digits, as in dovetel_00.log.
const char* const kFileNamePattern = "dovetel_%02N.log";

// The variable exists for its initialiser, which registers the logger before main.
[[maybe_unused]] const bool gFileLoggerRegistered = glb::GlobalObjectManager::genericPointerRegister(
    9, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gLogger); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gLogger); });

// A sink that cannot write (say, an unwritable log directory) must not end
// the program: warn once on standard error and go on.
struct SinkFailureHandler {
    // Boost.Log's handler adapter takes the return type from this typedef.
    typedef void result_type;
    void operator()(const std::exception& e) const { warn(e.what()); }
    void operator()() const { warn("unknown failure"); }
    static void warn(const std::string& what) {
        static std::atomic<bool> warned{false};
        // The exchange returns the old value, so one caller alone sees false even when several
        // threads fail together.
        if (!warned.exchange(true))
            std::cerr << "dovetel-files: warning: the log cannot be written: " << what << std::endl;
    }
};

typedef sinks::synchronous_sink<sinks::text_file_backend> file_sink;

// The file sink, and the stream of its open log file (set and read under
// the sink's lock). A full file system fails the stream's writes without an
// exception: the stream's state tells.
boost::shared_ptr<file_sink> gFileSink;
// The backend owns the stream; this is null while no file is open.
std::ostream* gLogStream = nullptr;

void checkLogStream(std::ostream& stream, const boost::filesystem::path& file) {
    // A stream stays failed until it is cleared, so one check can reveal an earlier failed write.
    if (!stream.good())
        SinkFailureHandler::warn("writing " + file.string() + " failed");
}

// The formats are built as expressions, not parsed from text: the parser's
// library and what it loads (regular expressions, ICU) cost every start.
namespace expr = boost::log::expressions;

const auto theSeverity = expr::attr<severity_level>("Severity");

// "[time] {process} (thread) |severity|: message"
logging::formatter fileFormat() {
    // This only builds the expression; the values are read for each record. The types named here
    // must match those of the attributes added in init, or the fields stay empty.
    return expr::stream << '[' << expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%Y-%m-%d %H:%M:%S.%f")
                        << "] {" << expr::attr<logging::attributes::current_process_id::value_type>("ProcessID")
                        << "} (" << expr::attr<logging::attributes::current_thread_id::value_type>("ThreadID")
                        << ") |" << theSeverity << "|: " << expr::smessage;
}

// "severity: message", or "|severity|: message" when obfuscated.
logging::formatter consoleFormat(bool obfuscated) {
    if (obfuscated)
        return expr::stream << '|' << theSeverity << "|: " << expr::smessage;
    return expr::stream << theSeverity << ": " << expr::smessage;
}

} // namespace

FileLogger::logger_type& FileLogger::src() {
    // Built on first use, so code that logs during static initialisation finds it ready. Records
    // opened without a severity get Log.
    static logger_type logger(logging::keywords::severity = Log);
    return logger;
}

std::uintmax_t FileLogger::rotationBytes(std::uint32_t maxSizeKb) {
    // Widened before the multiplication, since 4194304 KB times 1024 would wrap to 0 in 32 bits.
    // Zero selects the default of 102400 KB, or 104857600 bytes; 500 is raised to 1024 KB, or
    // 1048576 bytes; 2048 gives 2097152 bytes.
    std::uintmax_t kb = maxSizeKb;
    if (kb == 0)
        kb = 102400;
    else if (kb < 1024)
        kb = 1024;
    return kb * 1024u;
}

void FileLogger::init(bool obfuscated, const std::string& logFilePath, std::uint32_t maxSizeKb) {
    auto core = logging::core::get();
    logging::add_common_attributes();
    core->set_exception_handler(
        logging::make_exception_handler<std::exception>(SinkFailureHandler()));

    if (logFilePath.empty()) {
        // The constructor has by then warned with the actual reason, and a second warning is not
        // printed; this text shows if init gets an empty path without that.
        SinkFailureHandler::warn("no folder for it");
    } else {
        // Without automatic flushing a write error may surface late, when the buffer is emptied,
        // which is why the close handler and the destructor flush before they check.
        auto fileBackend = boost::make_shared<sinks::text_file_backend>(
            logging::keywords::file_name = logFilePath,
            logging::keywords::rotation_size = rotationBytes(maxSizeKb),
            logging::keywords::open_mode = std::ios_base::out | std::ios_base::app,
            logging::keywords::auto_flush = false,
            logging::keywords::auto_newline_mode = sinks::always_insert);
        // The pattern's folder names the file in a warning; the handlers run
        // with the sink's lock held.
        const boost::filesystem::path folder = boost::filesystem::path(logFilePath).parent_path();
        fileBackend->set_open_handler([](std::ostream& stream) { gLogStream = &stream; });
        // Flushing comes before the check so that buffered text counts too. The folder is captured
        // by value because the handler outlives init, and the pointer is reset because the stream
        // is about to close.
        fileBackend->set_close_handler([folder](std::ostream& stream) {
            stream.flush();
            checkLogStream(stream, folder / "dovetel_*.log");
            gLogStream = nullptr;
        });
        gFileSink = boost::make_shared<file_sink>(fileBackend);
        gFileSink->set_formatter(fileFormat());
        core->add_sink(gFileSink);
    }

    typedef sinks::synchronous_sink<sinks::text_ostream_backend> console_sink;
    auto consoleBackend = boost::make_shared<sinks::text_ostream_backend>();
    // The empty deleter keeps the shared pointer from destroying std::clog, which the program does
    // not own.
    consoleBackend->add_stream(boost::shared_ptr<std::ostream>(&std::clog, [](std::ostream*) {}));
    consoleBackend->auto_flush(true);
    consoleBackend->set_auto_newline_mode(sinks::always_insert);
    auto consoleSink = boost::make_shared<console_sink>(consoleBackend);
    consoleSink->set_formatter(consoleFormat(obfuscated));
    // This limits the console alone; the file sink gets whatever passes the core's filter.
    consoleSink->set_filter(theSeverity >= Info);
    core->add_sink(consoleSink);

    detail::setSinksReady(true);
    write(Log, "FileLogger initialized Logger\n");
}

void FileLogger::setSeverityFilter(severity_level level) {
    // The level is held in two places, the threshold and the core's filter, and both must change
    // together.
    detail::setThreshold(level);
    logging::core::get()->set_filter(logging::expressions::attr<severity_level>("Severity") >= level);
}

// Returns a file name pattern whose counter is still open, or an empty string with the reason in
// refusal. With "logs" and the working directory /srv, the result is /srv/logs/dovetel_%02N.log.
std::string logFilePath(const std::string& configuredDirectory, std::string& refusal) {
    namespace fs = boost::filesystem;
    std::string directory = configuredDirectory;
    // Never the shared temporary folder itself: another user may have put a
    // link there under the log's name.
    if (directory.empty() && qv::isError(primitive::privateTempDirectory(directory))) {
        const qv::ErrorSPtr report = qv::handleError();
        refusal = report ? report->messageStack() : "no private temporary directory";
        return std::string();
    }
    fs::path path = fs::path(directory) / kFileNamePattern;
    boost::system::error_code ec;
    // If the working directory cannot be read, the error code avoids an exception and the path is
    // returned as it was configured.
    fs::path absolute = fs::absolute(path, fs::current_path(ec));
    return (ec ? path : absolute).string();
}

namespace {

// Makes a folder and its missing parents with mode 0700; 0 or the errno.
int makeFolders(const boost::filesystem::path& folder) {
    // EEXIST also comes back when a plain file has that name; usableLogFolder checks the kind
    // afterwards.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT || !folder.has_parent_path() || folder.parent_path() == folder)
        return errno;
    // For /a/b with neither folder present, the first attempt fails with ENOENT, this call makes
    // /a, and the last line tries /a/b again.
    if (const int error = makeFolders(folder.parent_path()))
        return error;
    // EEXIST counts as success here too, as another process may have made the folder in the
    // meantime.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

} // namespace

bool usableLogFolder(const std::string& folder, std::string& refusal) {
    if (const int error = makeFolders(folder)) {
        refusal = "cannot make the log directory " + folder + ": " + std::strerror(error);
        return false;
    }
    struct stat info;
    // stat follows links, so a link to a folder is judged by its target.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        refusal = "the log directory is not a directory: " + folder;
        return false;
    }
    // The owner must be the effective user or root, and neither group nor others may have write
    // permission: mode 0755 passes, 0775 is refused.
    if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        refusal = "other users may write to the log directory " + folder;
        return false;
    }
    return true;
}

GlobalLogger::GlobalLogger() {
    const LoggerConfiguration defaults;
    // Logging may start before a configuration exists, in which case the defaults apply.
    const LoggerConfiguration& config = gLoggerConfig ? *gLoggerConfig : defaults;
    std::string refusal;
    std::string path = logFilePath(config.directory, refusal);
    // The check is for a configured folder; the private temporary one is used as logFilePath
    // obtained it.
    if (!path.empty() && !config.directory.empty() &&
        !usableLogFolder(boost::filesystem::path(path).parent_path().string(), refusal))
        path.clear();
    // Must come before init, so that the one warning printed carries the real reason.
    if (path.empty())
        SinkFailureHandler::warn(refusal + "; it goes to standard error only");
    init(config.obfuscated, path, config.maxsize);
    // Set after init, so the core's filter is not yet in place when init writes its own first
    // record.
    setSeverityFilter(config.severityFilter());
}

GlobalLogger::~GlobalLogger() {
    logging::core::get()->flush();
    if (gFileSink) {
        // Holds the sink's lock while it lives, as reading the stream pointer requires.
        auto backend = gFileSink->locked_backend();
        if (gLogStream)
            checkLogStream(*gLogStream, backend->get_current_file_name());
    }
}

} // namespace lgr
