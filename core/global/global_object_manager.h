#ifndef DOVETEL_CORE_GLOBAL_GLOBAL_OBJECT_MANAGER_H
#define DOVETEL_CORE_GLOBAL_GLOBAL_OBJECT_MANAGER_H

// Level-ordered start-up and shut-down of the program's long-lived services.
// Modules register from their static initialisers; main owns one manager.

#include "core/error/qverror.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <new>

namespace glb {

class GlobalObjectManager {
public:
    typedef boost::function<qv::ECode()> Initializer;
    typedef boost::function<qv::ECode(int, const char**)> ArgInitializer;

    // When the services only package formats use start (packageRegister).
    enum class PackageServices { atStartUp, whenAsked };

    // Runs every initialiser (the package services' only when they start at
    // start-up); a failure stops the start-up and is kept for main.
    GlobalObjectManager(int argc, const char** argv, PackageServices package = PackageServices::atStartUp);
    // Runs the uninitialisers from the highest level down.
    ~GlobalObjectManager();

    GlobalObjectManager(const GlobalObjectManager&) = delete;
    GlobalObjectManager& operator=(const GlobalObjectManager&) = delete;

    // Outcome of the start-up; on failure the report of the failing initialiser.
    qv::ECode startupResult() const { return startupResult_; }
    const qv::ErrorSPtr& startupError() const { return startupError_; }

    static bool genericPointerRegister(int level, const Initializer& init, const Initializer& uninit);
    static bool genericRegister(int level, const Initializer& init, const Initializer& uninit);
    static bool genericArgRegister(int level, const ArgInitializer& init, const Initializer& uninit);
    // A service only the package formats need (their tables, the XML
    // library): a run that reads no package can leave it out.
    static bool packageRegister(int level, const Initializer& init, const Initializer& uninit);

    // With `deferPackage`, the package services are kept for
    // startPackageServices instead of run.
    [[nodiscard]] static qv::ECode callTheInitializers(int argc, const char** argv, bool deferPackage = false);
    // Runs the package services kept back, in level and registration order.
    [[nodiscard]] static qv::ECode startPackageServices();
    [[nodiscard]] static qv::ECode callTheUninitializers();

    // Creates the singleton behind a global shared pointer unless it exists.
    template <class T>
    [[nodiscard]] static qv::ECode initializeSharedPointer(boost::shared_ptr<T>* global) {
        if (!*global) {
            try {
                *global = boost::make_shared<T>();
            } catch (const std::bad_alloc&) {
            }
            if (!*global)
                return QV_FAIL(qv::allocationFailed, nullptr);
        }
        return qv::ok;
    }

    template <class T>
    [[nodiscard]] static qv::ECode uninitializeSharedPointer(boost::shared_ptr<T>* global) {
        global->reset();
        return qv::ok;
    }

private:
    struct Entry {
        Initializer init;
        bool package;
    };
    static std::multimap<int, Entry>& _initializers();
    static std::multimap<int, Initializer>& _deferredInitializers();
    static std::multimap<int, ArgInitializer>& _argInitializers();
    static std::multimap<int, Initializer>& _uninitializers();

    qv::ECode startupResult_ = qv::ok;
    qv::ErrorSPtr startupError_;
};

// Sets up Boost.Filesystem's path handling during start-up.
struct BoostFilesystemPathInit {
    [[nodiscard]] static qv::ECode initialize();
    static const bool initialized;
};

} // namespace glb

#endif
