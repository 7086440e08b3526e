#ifndef DOVETEL_DOCX_PART_TESTS_MERGE_OPTIONS_H
#define DOVETEL_DOCX_PART_TESTS_MERGE_OPTIONS_H

// The word-processing options as the command line "--<option>" would set them.

#include "docx/configuration/docx_merge_configuration.h"

#include <boost/make_shared.hpp>
#include <boost/program_options.hpp>

#include <string>

namespace docxtest {

inline docx::MergeConfigurationSPtr mergeOptions(const std::string& option) {
    const auto config = boost::make_shared<docx::MergeConfiguration>();
    const std::string argument = "--" + option;
    const char* argv[] = {"test", argument.c_str()};
    namespace po = boost::program_options;
    po::variables_map map;
    po::store(po::parse_command_line(2, argv, config->commandLineOptions()), map);
    po::notify(map);
    return config;
}

} // namespace docxtest

#endif
