/*
 * Keeps start-up and shut-down callbacks in process-wide multimaps sorted by level and runs them
 * in that order. Registration fills the lists; callTheInitializers merges the plain and argument
 * initialisers, sets deferred package services aside for startPackageServices and empties its two
 * lists once all went well. The uninitialisers are walked backwards, and their list is not emptied
 * by the run. The constructor and destructor tie one start-up and one shut-down to an object's
 * lifetime. The lists have no lock, so calls must not overlap between threads.
 */
#include "core/global/global_object_manager.h"

#include <boost/filesystem/path.hpp>

namespace glb {

// A function-local static is built on first use. Registrations come from static initialisers of
// other translation units, whose order is not fixed, and a namespace-level map might not exist yet
// when they run.
std::multimap<int, GlobalObjectManager::Entry>& GlobalObjectManager::_initializers() {
    static std::multimap<int, Entry> list;
    return list;
}

std::multimap<int, GlobalObjectManager::Initializer>& GlobalObjectManager::_deferredInitializers() {
    static std::multimap<int, Initializer> list;
    return list;
}

std::multimap<int, GlobalObjectManager::ArgInitializer>& GlobalObjectManager::_argInitializers() {
    static std::multimap<int, ArgInitializer> list;
    return list;
}

std::multimap<int, GlobalObjectManager::Initializer>& GlobalObjectManager::_uninitializers() {
    static std::multimap<int, Initializer> list;
    return list;
}

bool GlobalObjectManager::genericPointerRegister(int level, const Initializer& init,
                                                 const Initializer& uninit) {
    // multimap::insert puts an equal key behind the ones already there.
    _initializers().insert(std::make_pair(level, Entry{init, false}));
    // An empty function counts as false. Stored, it would throw when callTheUninitializers calls
    // it.
    if (uninit)
        _uninitializers().insert(std::make_pair(level, uninit));
    // The constant result lets a static bool be initialised by the call, which is how a module
    // registers before main.
    return true;
}

bool GlobalObjectManager::packageRegister(int level, const Initializer& init, const Initializer& uninit) {
    _initializers().insert(std::make_pair(level, Entry{init, true}));
    if (uninit)
        _uninitializers().insert(std::make_pair(level, uninit));
    return true;
}

bool GlobalObjectManager::genericRegister(int level, const Initializer& init,
                                          const Initializer& uninit) {
    return genericPointerRegister(level, init, uninit);
}

bool GlobalObjectManager::genericArgRegister(int level, const ArgInitializer& init,
                                             const Initializer& uninit) {
    _argInitializers().insert(std::make_pair(level, init));
    if (uninit)
        _uninitializers().insert(std::make_pair(level, uninit));
    return true;
}

qv::ECode GlobalObjectManager::callTheInitializers(int argc, const char** argv, bool deferPackage) {
    auto& plain = _initializers();
    auto& withArgs = _argInitializers();
    auto p = plain.begin();
    auto a = withArgs.begin();
    std::multimap<int, Initializer> kept;
    // Merge the two level-sorted lists; at equal levels argument initialisers go first.
    while (p != plain.end() || a != withArgs.end()) {
        qv::ECode code;
        // The end tests come first so that neither iterator is read past its list. With plain
        // entries at 3 and 5 and an argument entry at 5, the order is plain 3, argument 5, plain
        // 5.
        if (a != withArgs.end() && (p == plain.end() || a->first <= p->first)) {
            code = a->second(argc, argv);
            ++a;
        } else if (deferPackage && p->second.package) {
            kept.insert(kept.end(), std::make_pair(p->first, p->second.init));
            ++p;
            continue;
        } else {
            code = p->second.init();
            ++p;
        }
        // Returning before the clears leaves both lists whole and drops what was kept back.
        // Another call therefore starts from the lowest level again, repeating the entries that
        // had succeeded.
        if (qv::isError(code)) {
            QV_CONTEXT(nullptr);
            return code;
        }
    }
    plain.clear();
    withArgs.clear();
    auto& deferred = _deferredInitializers();
    for (auto& entry : kept)
        deferred.insert(std::move(entry));
    return qv::ok;
}

qv::ECode GlobalObjectManager::startPackageServices() {
    auto& deferred = _deferredInitializers();
    while (!deferred.empty()) {
        // The entry is copied and erased before it runs, so a failing service is not tried again
        // by the next call, while those behind it stay queued.
        const Initializer init = deferred.begin()->second;
        deferred.erase(deferred.begin());
        QV_TRY(init());
    }
    return qv::ok;
}

qv::ECode GlobalObjectManager::callTheUninitializers() {
    auto& list = _uninitializers();
    // Reversal covers registration order too: A at 3, then B and C at 5, are undone as C, B, A. An
    // uninitialiser runs even if its initialiser did not.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const qv::ECode code = it->second();
        if (qv::isError(code))
            return code;
    }
    return qv::ok;
}

GlobalObjectManager::GlobalObjectManager(int argc, const char** argv, PackageServices package) {
    startupResult_ = callTheInitializers(argc, argv, package == PackageServices::whenAsked);
    if (qv::isError(startupResult_))
        startupError_ = qv::getError();
    else
        qv::resetError();
}

GlobalObjectManager::~GlobalObjectManager() {
    // A failing uninitialiser ends the shut-down silently; its report stays.
    // So does one that throws (no memory left): a destructor passes nothing on.
    try {
        (void)callTheUninitializers();
    } catch (...) {
    }
}

qv::ECode BoostFilesystemPathInit::initialize() {
    boost::filesystem::path dummy("dummy");
    (void)dummy;
    return qv::ok;
}

// The initialiser of this constant does the registering; the value itself is just true.
const bool BoostFilesystemPathInit::initialized =
    GlobalObjectManager::genericRegister(3, &BoostFilesystemPathInit::initialize, GlobalObjectManager::Initializer());

} // namespace glb
