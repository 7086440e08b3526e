/*
 * Merges the option groups of all modules into one parse: the command line is stored first, then
 * the configuration file, in the same variables map. Boost keeps the first explicit value, so the
 * command line wins over the file, and the file wins over defaults. Notifying the map writes the
 * values into the groups' fields. The global manager must exist before groups register with it and
 * before s_parse runs; it is registered at level 3, the groups at 5 and the parse at 7.
 */
#include "core/configuration/configuration_manager.h"

#include "core/error/qverror.h"

#include <boost/program_options/errors.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/positional_options.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

namespace po = boost::program_options;

namespace cfg {

// Null until the registered initializer has run, so users test it before use.
ConfigurationManagerSPtr gManager;

const char* const gBannerLine1 = "Dovetel Files - three-way merge and comparison of office documents";
const char* const gBannerLine2 = "Copyright (c) 2026 Dovetel. All rights reserved.";

const bool gParse = glb::GlobalObjectManager::genericArgRegister(
    7, &ConfigurationManager::s_parse, glb::GlobalObjectManager::Initializer());

namespace {
// Nothing reads this value; it exists so that the registration runs during static initialization.
[[maybe_unused]] const bool gManagerRegistered = glb::GlobalObjectManager::genericPointerRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gManager); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gManager); });
} // namespace

po::options_description Configuration::makeDescription(const std::string& caption) {
    const unsigned lineLength = po::options_description::m_default_line_length;
    return po::options_description(caption, lineLength, lineLength / 2);
}

// The defaults here contribute nothing, so a group overrides only the kinds of options it has.
po::options_description Configuration::commandLineOptions() { return makeDescription(""); }

std::vector<std::string> Configuration::commandLinePositionalOptions() const { return {}; }

std::string Configuration::commandLineExtraPositionalOptions() const { return {}; }

po::options_description Configuration::configurationOptions() { return makeDescription(""); }

ConfigurationManager::ConfigurationManager() = default;
ConfigurationManager::~ConfigurationManager() = default;

void ConfigurationManager::registerConfiguration(std::int32_t key, const ConfigurationSPtr& configuration) {
    // A multimap keeps groups that share a key, in the order they were registered, and registering
    // the same group twice would add its options twice.
    configurations_.insert(std::make_pair(key, configuration));
}

// Storing skips options that already have an explicit value, so without a fresh map a second parse
// would keep the values of the first.
void ConfigurationManager::resetVariablesMap() { variablesMap_ = po::variables_map(); }

po::options_description ConfigurationManager::commandLineDescription() const {
    po::options_description commandLine = Configuration::makeDescription("");
    for (const auto& entry : configurations_)
        commandLine.add(entry.second->commandLineOptions());
    return commandLine;
}

qv::ECode ConfigurationManager::parse(int argc, const char** argv) {
    resetVariablesMap();
    ignoredOptions_.clear();
    try {
        const po::options_description commandLine = commandLineDescription();
        po::positional_options_description positional;
        std::string extraPositional;
        for (const auto& entry : configurations_) {
            Configuration& group = *entry.second;
            // Each name takes one positional token, in key order and then in the group's own
            // order.
            for (const std::string& name : group.commandLinePositionalOptions())
                positional.add(name.c_str(), 1);
            const std::string extra = group.commandLineExtraPositionalOptions();
            if (!extra.empty()) {
                // Only one group can take the leftover tokens. Its name is added after the loop
                // with no limit (-1), because it swallows whatever remains: with names a and b and
                // the extra name rest, the tokens 1 2 3 4 give a=1, b=2 and rest=3 4.
                if (!extraPositional.empty())
                    return QV_FAIL(qv::tooMany,
                                   "there is more than one configuration that provide extra positional options");
                extraPositional = extra;
            }
        }
        if (!extraPositional.empty())
            positional.add(extraPositional.c_str(), -1);

        // unix_style contains allow_sticky, so the exclusive or clears it. "-abc" is then -a with
        // the value "bc", not three switches.
        const int style = po::command_line_style::unix_style ^ po::command_line_style::allow_sticky;
        po::parsed_options parsed = po::command_line_parser(argc, argv)
                                        .options(commandLine)
                                        .positional(positional)
                                        .style(style)
                                        .allow_unregistered()
                                        .run();
        for (const po::option& option : parsed.options) {
            if (option.unregistered && !option.original_tokens.empty()) {
                const std::string& token = option.original_tokens.front();
                // The value is cut off, so "--bogus=3" is kept as "--bogus". Without an equals
                // sign find gives npos and the whole token is kept.
                ignoredOptions_.push_back(token.substr(0, token.find('=')));
            }
        }
        po::store(parsed, variablesMap_);
        po::notify(variablesMap_);

    } catch (const po::error& e) {
        return parseFailure(e.what());
    }
    // The path may come from a default as well as from the command line. The file is read only
    // now, because values stored earlier take precedence.
    if (variablesMap_.count("config"))
        QV_TRY(parseFile(variablesMap_["config"]));
    return qv::ok;
}

// Works from the raw tokens and not from variablesMap_, which may be incomplete after a failed
// parse.
std::set<std::string> ConfigurationManager::namedOptions(int argc, const char** argv) const {
    const po::options_description commandLine = commandLineDescription();
    std::set<std::string> names;
    // Starts at 1 to pass over the program name.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string token = argv[i];
        if (token == "--")
            break;
        std::string key;
        bool approximate = false;
        if (token.compare(0, 2, "--") == 0) {
            key = token.substr(2);
            // Without an equals sign, min turns npos into the length and nothing is erased;
            // "name=3" becomes "name".
            key.erase(std::min(key.find('='), key.size()));
            // Long names may be abbreviated, as the parser itself allows.
            approximate = true;
        } else if (token.size() >= 2 && token[0] == '-') {
            // The dash stays in the key, which is how the library looks up short names; "-o5"
            // gives "-o".
            key = token.substr(0, 2);
        } else {
            continue;
        }
        try {
            // An unknown name gives null and is passed over, while an ambiguous one throws and is
            // swallowed below.
            if (const po::option_description* option = commandLine.find_nothrow(key, approximate))
                names.insert(option->long_name());
        } catch (const po::error&) {
        }
    }
    return names;
}

qv::ECode ConfigurationManager::parseFile(const po::variable_value& config) {
    const std::string path = config.as<std::string>();
    std::ifstream file;
    struct stat status;
    // On some systems a stream opens a directory without an error, so directories are ruled out
    // first and count as unreadable.
    if (::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        file.open(path.c_str());
    if (!file.is_open()) {
        // The default file is optional; a file named on the command line is not.
        if (config.defaulted())
            return qv::ok;
        return QV_FAIL(qv::inaccessible,
                       qv::withDetails("The configuration file cannot be read", {{"filename", path}}).c_str());
    }
    try {
        po::options_description fileOptions = Configuration::makeDescription("");
        for (const auto& entry : configurations_)
            fileOptions.add(entry.second->configurationOptions());
        // With false, an unknown name in the file is an error, whereas the command line accepts
        // and ignores one.
        po::store(po::parse_config_file(file, fileOptions, false), variablesMap_);
        // This second notification updates the groups' fields with the merged values.
        po::notify(variablesMap_);
    } catch (const po::error& e) {
        return parseFailure(path + ": " + e.what());
    }
    return qv::ok;
}

qv::ECode ConfigurationManager::parseFailure(const std::string& message) {
    std::cout << "boost::program_options parse error:" << message << std::endl;
    return QV_FAIL(qv::invalidArgument, message.c_str());
}

qv::ECode ConfigurationManager::s_parse(int argc, const char** argv) {
    // Without arguments there is nothing to parse, which is a success even if the manager does not
    // exist.
    if (!argv)
        return qv::ok;
    if (!gManager)
        return QV_FAIL(qv::notInitialized, "the configuration manager does not exist");
    QV_TRY(gManager->parse(argc, argv));
    return qv::ok;
}

void ConfigurationManager::printHelp() const {
    std::cout << gBannerLine1 << '\n' << gBannerLine2 << '\n';
    po::options_description all = Configuration::makeDescription("");
    for (const auto& entry : configurations_)
        all.add(entry.second->commandLineOptions());
    std::cout << all;
}

} // namespace cfg
