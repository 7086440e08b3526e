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

    // Runs every initialiser; a failure stops the start-up and is kept for main.
    GlobalObjectManager(int argc, const char** argv);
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

    [[nodiscard]] static qv::ECode callTheInitializers(int argc, const char** argv);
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
    static std::multimap<int, Initializer>& _initializers();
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
