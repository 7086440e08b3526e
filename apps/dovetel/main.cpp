#include "apps/dovetel/app_configuration.h"
#include "apps/dovetel/compare_app.h"
#include "apps/dovetel/merge_app.h"
#include "apps/dovetel/revision.h"
#include "core/configuration/configuration_manager.h"
#include "core/error/exception_report.h"
#include "core/global/global_object_manager.h"
#include "core/memory/heap/heap.h"
#include "core/memory/memory_configuration.h"

#include <exception>
#include <iostream>

namespace {

int startupFailed(int argc, const char** argv, const qv::ErrorSPtr& report) {
    std::cerr << "dovetel-files: start-up failed: ";
    if (report)
        std::cerr << qv::describe(*report);
    std::cerr << std::endl;
    return startupFailureStatus(argc, argv);
}

// Help, the version and a text merge read no package: they leave out the
// package formats' tables and the XML library.
bool readsPackages(const boost::program_options::variables_map& options) {
    if (options.count("help") || options.count("version"))
        return false;
    if (options.count("merge"))
        return !gAppConfig || gAppConfig->protocol_ != "text-vessa-1.0";
    return options.count("compare") != 0;
}

int dispatch(int argc, const char** argv, const glb::GlobalObjectManager& manager) {
    if (qv::isError(manager.startupResult()) || !cfg::gManager)
        return startupFailed(argc, argv, manager.startupError());
    if (readsPackages(cfg::gManager->variablesMap()) &&
        qv::isError(glb::GlobalObjectManager::startPackageServices()))
        return startupFailed(argc, argv, qv::handleError());
    warnOfIgnoredOptions();
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker cannot tell a release dropped at exit from a leak:
    // a sanitized program frees everything, as with memory.profiling.
    if (mem::gMemoryConfig)
        mem::gMemoryConfig->profiling = true;
#endif
    const auto& options = cfg::gManager->variablesMap();

    if (options.count("help")) {
        std::cout << "Dovetel - a command line interface to merge or compare XML document formats.\n"
                  << "   usage: dovetel-files -m|c [-b basefile] -1 file1 -2 file2 -r outputfile\n\n";
        cfg::gManager->printHelp();
        return 0;
    }

    if (options.count("version")) {
        std::cout << cfg::gBannerLine1 << '\n' << cfg::gBannerLine2 << '\n' << revisionText() << std::endl;
        return 0;
    }
    if (options.count("merge"))
        return MergeApp::main();
    if (options.count("compare"))
        return CompareApp::main();
    std::cout << "dovetel-files -h for help" << std::endl;
    return 1;
}

int run(int argc, const char** argv) {
    glb::GlobalObjectManager manager(argc, argv, glb::GlobalObjectManager::PackageServices::whenAsked);
    // An exception that ends the run ends it as a failure of the mode asked
    // for; that status is known before the run can exhaust memory.
    int failureStatus = 2;
    try {
        failureStatus = startupFailureStatus(argc, argv);
        return dispatch(argc, argv, manager);
    } catch (...) {
        const qv::ErrorSPtr report = QV_CAUGHT_REPORT();
        try {
            std::cerr << "dovetel-files: " << qv::describe(*report) << std::endl;
        } catch (...) {
        }
        return failureStatus;
    }
}

} // namespace

int main(int argc, const char** argv) {
    mem::configureHeap();
    // The last resort: every expected failure is a status of its own.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dovetel-files: unexpected failure: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "dovetel-files: unexpected failure" << std::endl;
    }
    return 2;
}
