/*
 * Hands out the renderer held in one process-wide pointer. The first call that finds the pointer
 * null loads the module beside the program, whose static initialiser fills it in; later calls
 * return what is there.
 */
#include "docx-plain/plain_text/plain_text.h"

#include "core/error/qverror.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include <dlfcn.h>

namespace docx {

// Starts as a constant null, before any dynamic initialiser runs, so a linked renderer can set it
// during start-up.
const PlainTextRenderer* gPlainTextRenderer = nullptr;

qv::ECode plainTextRenderer(const PlainTextRenderer*& renderer) {
    if (!gPlainTextRenderer) {
        boost::system::error_code error;
        const boost::filesystem::path program = boost::filesystem::read_symlink("/proc/self/exe", error);
        const std::string module = (program.parent_path() / "libdovetel-plain-text.so").string();
        // Never unloaded: the renderer's functions stay in use. Loading it
        // sets gPlainTextRenderer.
        if (error || !::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            // When the link could not be read, dlopen never ran, so dlerror has nothing to tell.
            const char* reason = error ? nullptr : ::dlerror();
            const std::string message = qv::withDetails(
                "the plain-text renderer cannot be loaded",
                {{"module", module}, {"reason", error ? error.message() : reason ? reason : "unknown"}});
            return QV_FAIL(qv::inaccessible, message.c_str());
        }
        if (!gPlainTextRenderer) {
            const std::string message =
                qv::withDetails("the module sets no plain-text renderer", {{"module", module}});
            return QV_FAIL(qv::inaccessible, message.c_str());
        }
    }
    // Written on success only; a failed call leaves the caller's pointer alone.
    renderer = gPlainTextRenderer;
    return qv::ok;
}

} // namespace docx
