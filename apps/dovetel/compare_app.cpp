#include "apps/dovetel/compare_app.h"

#include "apps/dovetel/app_configuration.h"
#include "apps/dovetel/failure_report.h"
#include "compare/comparer.h"
#include "compare/formatter/plain_formatter.h"
#include "compare/formatter/vessa_formatter.h"
#include "core/configuration/configuration_manager.h"
#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "docx-plain/convertor.h"
#include "docx-plain/sax_library.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sstream>
#include <unistd.h>

namespace {

const int theHoleSize = 4;
const int theChangedPercentage = 50;


qv::ECode writeFailure(const std::string& path, int error) {
    const std::string message =
        "The result file cannot be written: filename = " + path + ", error = " + std::strerror(error);
    return QV_FAIL(qv::systemError, message.c_str());
}

// Writes the report next to the result path under a temporary name and
// renames it into place, so that a failed write leaves neither a partial
// result nor a damaged earlier one.
qv::ECode writeResult(const std::string& path, const std::string& report) {
    namespace fs = boost::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int fd = -1;
    fs::path temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        boost::system::error_code ignored;
        temporary = folder / fs::unique_path("." + target.filename().string() + ".%%%%%%%%", ignored);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return writeFailure(path, errno);
    }
    if (fd < 0)
        return writeFailure(path, EEXIST);

    int error = 0;
    for (std::size_t written = 0; written < report.size() && error == 0;) {
        const ssize_t count = ::write(fd, report.data() + written, report.size() - written);
        if (count < 0 && errno != EINTR)
            error = errno;
        else if (count > 0)
            written += static_cast<std::size_t>(count);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return writeFailure(path, error);
    }
    return qv::ok;
}

} // namespace

int CompareApp::main() {
    const boost::program_options::variables_map options = cfg::gManager->variablesMap();
    for (const char* name : {"protocol", "leg1_file", "leg2_file", "result_file"}) {
        if (!options.count(name)) {
            LGR_LOG(lgr::Error) << "missing required parameter: " << name;
            return 1;
        }
    }
    docx::SaxLibrary library;
    qv::ECode code = library.initialize();
    if (!qv::isError(code)) {
        try {
            code = compare(gAppConfig->mProtocol, gAppConfig->mLeg1File, gAppConfig->mLeg2File,
                           gAppConfig->mResultFile);
        } catch (const std::bad_alloc&) {
            code = QV_FAIL(qv::allocationFailed, "out of memory");
        }
    }
    if (qv::isError(code)) {
        logFailure(code);
        return 1;
    }
    return 0;
}

qv::ECode CompareApp::compare(const std::string& protocol, const std::string& leg1File, const std::string& leg2File,
                              const std::string& resultFile) {
    comp::IFormatterSPtr formatter;
    if (protocol == "docx-vessa-1.0")
        formatter = boost::make_shared<comp::VessaFormatter>();
    else if (protocol == "docx-plain-1.0")
        formatter = boost::make_shared<comp::PlainFormatter>();
    else
        return QV_FAIL(qv::unknown, nullptr);

    std::string first, second;
    {
        docx::Convertor convertor;
        QV_TRY(convertor.convert(primitive::LocalPathFactory::create(leg1File), first));
    }
    {
        docx::Convertor convertor;
        QV_TRY(convertor.convert(primitive::LocalPathFactory::create(leg2File), second));
    }
    {
        std::istringstream firstStream(first), secondStream(second);
        first.clear();
        second.clear();
        comp::Comparer comparer(theHoleSize, theChangedPercentage);
        QV_TRY(comparer.compare(firstStream, secondStream, formatter));
    }
    QV_TRY(writeResult(resultFile, formatter->str()));
    return qv::ok;
}
