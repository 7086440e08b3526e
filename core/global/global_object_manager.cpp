#include "core/global/global_object_manager.h"

#include <boost/filesystem/path.hpp>

namespace glb {

std::multimap<int, GlobalObjectManager::Initializer>& GlobalObjectManager::_initializers() {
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
    _initializers().insert(std::make_pair(level, init));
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

qv::ECode GlobalObjectManager::callTheInitializers(int argc, const char** argv) {
    auto& plain = _initializers();
    auto& withArgs = _argInitializers();
    auto p = plain.begin();
    auto a = withArgs.begin();
    // Merge the two level-sorted lists; at equal levels argument initialisers go first.
    while (p != plain.end() || a != withArgs.end()) {
        qv::ECode code;
        if (a != withArgs.end() && (p == plain.end() || a->first <= p->first)) {
            code = a->second(argc, argv);
            ++a;
        } else {
            code = p->second();
            ++p;
        }
        if (qv::isError(code)) {
            QV_CONTEXT(nullptr);
            return code;
        }
    }
    plain.clear();
    withArgs.clear();
    return qv::ok;
}

qv::ECode GlobalObjectManager::callTheUninitializers() {
    auto& list = _uninitializers();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const qv::ECode code = it->second();
        if (qv::isError(code))
            return code;
    }
    return qv::ok;
}

GlobalObjectManager::GlobalObjectManager(int argc, const char** argv) {
    startupResult_ = callTheInitializers(argc, argv);
    if (qv::isError(startupResult_))
        startupError_ = qv::getError();
    else
        qv::resetError();
}

GlobalObjectManager::~GlobalObjectManager() {
    // A failing uninitialiser ends the shut-down silently; its report stays.
    (void)callTheUninitializers();
}

qv::ECode BoostFilesystemPathInit::initialize() {
    boost::filesystem::path dummy("dummy");
    (void)dummy;
    return qv::ok;
}

const bool BoostFilesystemPathInit::initialized =
    GlobalObjectManager::genericRegister(3, &BoostFilesystemPathInit::initialize, GlobalObjectManager::Initializer());

} // namespace glb
