/*
 * Runs compare mode from the parsed options to the written report. After the option check, main
 * starts the temporaries, then the renderer's library, and calls compare, which renders both files
 * to strings, streams them through the comparer and writes the text the formatter gathered.
 * Failures come back as a code or as a caught exception, and both end in the same log call and
 * status 1.
 */
#include "apps/dovetel/compare_app.h"

#include "apps/dovetel/app_configuration.h"
#include "apps/dovetel/failure_report.h"
#include "compare/comparer.h"
#include "compare/formatter/plain_formatter.h"
#include "compare/formatter/vessa_formatter.h"
#include "core/configuration/configuration_manager.h"
#include "core/error/exception_report.h"
#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/primitive/system/temp_local_file.h"
#include "core/primitive/system/result_file.h"
#include "docx-plain/plain_text/plain_text.h"

#include <boost/make_shared.hpp>

#include <sstream>

namespace {

const int theHoleSize = 4;
const int theChangedPercentage = 50;

} // namespace

int CompareApp::main() {
    const boost::program_options::variables_map options = cfg::gManager->variablesMap();
    // The protocol option has a default, so in practice this catches a missing leg or result file.
    for (const char* name : {"protocol", "leg1_file", "leg2_file", "result_file"}) {
        if (!options.count(name)) {
            LGR_LOG(lgr::Error) << "missing required parameter: " << name;
            return 1;
        }
    }
    const docx::PlainTextRenderer* renderer = nullptr;
    qv::ECode code = primitive::startTemporaries();
    // Each step runs only if the one before it succeeded, so code keeps the first failure.
    if (!qv::isError(code))
        code = docx::plainTextRenderer(renderer);
    if (!qv::isError(code))
        code = renderer->startLibrary();
    qv::ErrorSPtr caught;
    if (!qv::isError(code)) {
        try {
            code = compare(gAppConfig->protocol_, gAppConfig->leg1File_, gAppConfig->leg2File_,
                           gAppConfig->resultFile_);
        } catch (...) {
            caught = QV_CAUGHT_REPORT();
            code = caught->code();
        }
        // Placed after the catch so that an exception from compare cannot skip it, and inside the
        // check so that it only follows a successful startLibrary.
        renderer->stopLibrary();
    }
    // Also reached when a start-up step failed; it comes after the library has stopped.
    primitive::endTemporaries();
    if (qv::isError(code)) {
        logFailure(code, caught);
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
    // A result link that would not be followed is refused before the comparison.
    QV_TRY(primitive::checkResultLinks(resultFile));

    const docx::PlainTextRenderer* renderer = nullptr;
    QV_TRY(docx::plainTextRenderer(renderer));
    std::string first, second;
    QV_TRY(renderer->convert(primitive::LocalPathFactory::create(leg1File), first));
    QV_TRY(renderer->convert(primitive::LocalPathFactory::create(leg2File), second));
    {
        std::istringstream firstStream(first), secondStream(second);
        // Each stream holds its own copy, so keeping the strings would hold both texts twice
        // during the comparison. Swapping with a temporary gives up the buffer, which clear() need
        // not do.
        std::string().swap(first);
        std::string().swap(second);
        comp::Comparer comparer(theHoleSize, theChangedPercentage);
        QV_TRY(comparer.compare(firstStream, secondStream, formatter));
    }
    // Written last, so a failed conversion or comparison returns before this call.
    QV_TRY(primitive::writeResultFile(resultFile, formatter->str()));
    return qv::ok;
}
