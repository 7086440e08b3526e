/*
 * Declares the logger options and ties each one to a field of LoggerConfiguration, so that parsing
 * fills the object directly. The command line and the configuration file offer the same options
 * under different headings. During static initialisation the address of gLoggerConfig is handed to
 * the configuration registry.
 */
#include "core/logger/logger_configuration.h"

#include "core/configuration/configuration_manager.h"

#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace lgr {

LoggerConfigurationSPtr gLoggerConfig;

namespace {
[[maybe_unused]] const bool gLoggerConfigurationRegistered = cfg::registerConfigurationPointer(&gLoggerConfig);
} // namespace

void LoggerConfiguration::addCommonOptions(po::options_description& description) {
    // The fields are written through these pointers when the parsed values are notified, so the
    // object must live until then. A default counts as a value: with no option given, directory
    // becomes empty and level 3, whatever the class initialisers say, while maxsize keeps its 0.
    description.add_options()
        ("log.directory,d", po::value<std::string>(&directory)->default_value(""),
         "directory where the log file will be stored. If not specified by default the log file will be stored in the system temporary directory")
        ("log.maxsize,s", po::value<std::uint32_t>(&maxsize),
         "maximum size of the log file in KB before rotating to new, numbered file")
        ("log.level,D", po::value<std::uint32_t>(&level)->default_value(3),
         "level of detail included in the log file [0-6]")
        ("log.obfuscated", po::value<bool>(&obfuscated)->default_value(false),
         "if true the log reports are obfuscated IDE and CI system to not be able to recognize them as issues");
}

po::options_description LoggerConfiguration::commandLineOptions() {
    po::options_description description = makeDescription("Logger options");
    addCommonOptions(description);
    return description;
}

po::options_description LoggerConfiguration::configurationOptions() {
    po::options_description description = makeDescription("Logger Configuration");
    addCommonOptions(description);
    return description;
}

} // namespace lgr
