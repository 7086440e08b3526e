#ifndef DOVETEL_CORE_CONFIGURATION_CONFIGURATION_MANAGER_H
#define DOVETEL_CORE_CONFIGURATION_CONFIGURATION_MANAGER_H

#include "core/configuration/configuration.h"
#include "core/global/global_object_manager.h"

#include <boost/program_options/variables_map.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cfg {

// The option groups of all modules by ordering key, and the one variables
// map filled from the command line and then the configuration file.
class ConfigurationManager {
public:
    ConfigurationManager();
    virtual ~ConfigurationManager();

    void registerConfiguration(std::int32_t key, const ConfigurationSPtr& configuration);

    const boost::program_options::variables_map& variablesMap() const { return variablesMap_; }
    void resetVariablesMap();

    // The command line, then the configuration file that "config" names. A
    // parse error gives qv::invalidArgument with the library's message (naming the file for
    // an error in the file); a file given on the command line that cannot
    // be read gives qv::inaccessible naming it, while a missing default file is skipped.
    [[nodiscard]] qv::ECode parse(int argc, const char** argv);
    [[nodiscard]] static qv::ECode s_parse(int argc, const char** argv);

    // The command-line options of the last parse that no group declares, as
    // given ("--bogus", "-z"), in their order: they are accepted and ignored.
    const std::vector<std::string>& ignoredOptions() const { return ignoredOptions_; }

    // The long names of the declared options that the command line's tokens
    // name, read token by token: also when the parse failed. An ambiguous
    // abbreviation names none.
    std::set<std::string> namedOptions(int argc, const char** argv) const;

    // The maker's banner, then every group's command-line options in key order.
    void printHelp() const;

    // Creates an option group behind its global pointer and registers it
    // under T::theOrderingKey.
    template <class T>
    [[nodiscard]] static qv::ECode initializeSharedPointer(boost::shared_ptr<T>* global);
    template <class T>
    [[nodiscard]] static qv::ECode uninitializeSharedPointer(boost::shared_ptr<T>* global) {
        global->reset();
        return qv::ok;
    }

private:
    // Every group's command-line options, in key order.
    boost::program_options::options_description commandLineDescription() const;
    [[nodiscard]] qv::ECode parseFile(const boost::program_options::variable_value& config);
    // Writes the parse error to standard output; qv::invalidArgument.
    [[nodiscard]] static qv::ECode parseFailure(const std::string& message);

    boost::program_options::variables_map variablesMap_;
    std::vector<std::string> ignoredOptions_;
    std::multimap<std::int32_t, ConfigurationSPtr> configurations_;
};

typedef boost::shared_ptr<ConfigurationManager> ConfigurationManagerSPtr;

extern ConfigurationManagerSPtr gManager;
extern const bool gParse;

// The maker's banner: two lines.
extern const char* const gBannerLine1;
extern const char* const gBannerLine2;

template <class T>
qv::ECode ConfigurationManager::initializeSharedPointer(boost::shared_ptr<T>* global) {
    QV_TRY(glb::GlobalObjectManager::initializeSharedPointer(global));
    if (!gManager)
        return QV_FAIL(qv::notInitialized, "the configuration manager does not exist");
    gManager->registerConfiguration(T::theOrderingKey, *global);
    return qv::ok;
}

// Registers an option group's creation and release at start-up level 5.
template <class T>
bool registerConfigurationPointer(boost::shared_ptr<T>* global) {
    return glb::GlobalObjectManager::genericPointerRegister(
        5, [global] { return ConfigurationManager::initializeSharedPointer(global); },
        [global] { return ConfigurationManager::uninitializeSharedPointer(global); });
}

} // namespace cfg

#endif
