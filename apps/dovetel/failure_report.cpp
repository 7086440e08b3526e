/*
 * Settles on one error report for a failed run and logs it piece by piece, after the program's
 * revision.
 */
#include "apps/dovetel/failure_report.h"

#include "apps/dovetel/revision.h"
#include "core/error/qverror.h"
#include "core/logger/logger.h"

#include <boost/make_shared.hpp>

void logFailure(qv::ECode code, const qv::ErrorSPtr& given) {
    LGR_LOG(lgr::Info) << revisionText();
    qv::ErrorSPtr report = given ? given : qv::handleError();
    // The code argument matters only here: a given or pending report is logged with its own code.
    if (!report) {
        report = boost::make_shared<qv::Error>();
        report->set_code(code);
    }
    LGR_LOG(lgr::Error) << report->codeName() << "(" << static_cast<int>(report->code()) << ")";
    const std::string messages = report->messageStack();
    // Without messages the heading is left out too.
    if (!messages.empty()) {
        LGR_LOG(lgr::Error) << messages;
        LGR_LOG(lgr::Error) << "CALL STACK--------------------------";
    }
    LGR_LOG(lgr::Error) << "\n" << report->locationStack();
}
