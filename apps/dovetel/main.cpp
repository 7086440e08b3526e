#include "apps/dovetel/app_configuration.h"
#include "apps/dovetel/compare_app.h"
#include "apps/dovetel/merge_app.h"
#include "apps/dovetel/revision.h"
#include "core/configuration/configuration_manager.h"
#include "core/global/global_object_manager.h"
#include "open_xml/configuration/ooxml_merge_configuration.h"

#include <exception>
#include <iostream>

#ifdef __GLIBC__
#include <cstdlib>
#include <cstring>
#include <string>

#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// A merge of large inputs spends as much time taking fresh heap pages from
// the system, one fault per 4 KiB page, as parsing: the heap takes huge
// pages instead. The C library reads that setting only when a program
// starts, so the program starts once more with it added to the others.
// A setting of the caller's own (glibc.malloc.hugetlb=0 turns it off) is
// left alone, and the program goes on as it is when it cannot start again,
// or when the system started the dynamic loader by name to load it (no
// loader base then): the running file is the loader's, not this program's.
void restartWithHugePages(const char** argv) {
    static const char name[] = "GLIBC_TUNABLES";
    static const char setting[] = "glibc.malloc.hugetlb";
    const char* const given = std::getenv(name);
    if ((given && std::strstr(given, setting)) || ::getauxval(AT_BASE) == 0)
        return;
    const std::string previous = given ? given : "";
    const std::string tunables = (previous.empty() ? "" : previous + ":") + setting + "=1";
    if (::setenv(name, tunables.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    if (given)
        ::setenv(name, previous.c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace
#endif

namespace {

int run(int argc, const char** argv) {
    glb::GlobalObjectManager manager(argc, argv);
    if (qv::isError(manager.startupResult()) || !cfg::gManager) {
        std::cerr << "dovetel-files: start-up failed: ";
        if (manager.startupError())
            std::cerr << qv::describe(*manager.startupError());
        std::cerr << std::endl;
        return startupFailureStatus(argc, argv);
    }
    warnOfIgnoredOptions();
    const auto& options = cfg::gManager->variablesMap();

    if (options.count("help")) {
        std::cout << "Dovetel - a command line interface to merge or compare XML document formats.\n"
                  << "   usage: dovetel-files -m|c [-b basefile] -1 file1 -2 file2 -r outputfile\n\n";
        cfg::gManager->printHelp();
        return 0;
    }

    const std::string revision = revisionText();
    if (ooxml::gMergeConfig)
        ooxml::gMergeConfig->setRevision(revision);
    if (options.count("version")) {
        std::cout << cfg::gBannerLine1 << '\n' << cfg::gBannerLine2 << '\n' << revision << std::endl;
        return 0;
    }
    if (options.count("merge"))
        return MergeApp::main();
    if (options.count("compare"))
        return CompareApp::main();
    std::cout << "dovetel-files -h for help" << std::endl;
    return 1;
}

} // namespace

int main(int argc, const char** argv) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    restartWithHugePages(argv);
#endif
#ifdef __GLIBC__
    // A merge of large inputs grows the heap by millions of small objects:
    // grow it in large steps, each one system call, instead of page by page.
    // The heaps of the pool threads grow by the pad only when they are made,
    // and then page by page up to their 64 MiB: a pad of that size makes
    // each of them usable at once. Untouched pages cost no memory.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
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
