#ifndef DOVETEL_CORE_CONFIGURATION_TESTS_OPTION_PARSING_H
#define DOVETEL_CORE_CONFIGURATION_TESTS_OPTION_PARSING_H

// Parses options into one option group as the program does: a command line
// (without the program name) or the text of a configuration file. The
// library's exceptions reach the caller.

#include "core/configuration/configuration.h"

#include <boost/program_options.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace cfgtest {

inline void parseCommandLine(cfg::Configuration& config, const std::vector<std::string>& args) {
    namespace po = boost::program_options;
    std::vector<const char*> argv{"test"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    po::variables_map map;
    po::store(
        po::command_line_parser(static_cast<int>(argv.size()), argv.data()).options(config.commandLineOptions()).run(),
        map);
    po::notify(map);
}

inline void parseFile(cfg::Configuration& config, const std::string& text) {
    namespace po = boost::program_options;
    std::istringstream file(text);
    po::variables_map map;
    po::store(po::parse_config_file(file, config.configurationOptions(), false), map);
    po::notify(map);
}

} // namespace cfgtest

#endif
