#include "orvek/configuration/orvek_merge_configuration.h"

#include "core/configuration/configuration_manager.h"

#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace orvek {

MergeConfigurationSPtr gMergeConfig;

namespace {
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMergeConfig);
} // namespace

void MergeConfiguration::addCommonOptions(po::options_description& description) {
    description.add_options()
        ("orvek.merge.text.maxLessChangesBonus",
         po::value<unsigned long>(&maxLessChangesBonus)->default_value(10, "10"),
         "text max less changes bonus")
        ("orvek.merge.text.maxChangedPercentage",
         po::value<unsigned long>(&maxChangedPercentage)->default_value(50, "50"),
         "text max changed percentage")
        ("orvek.merge.text.minSizeOfChangesHole",
         po::value<unsigned long>(&minSizeOfChangesHole)->default_value(4, "4"),
         "text min size of changes hole (in grammar items)");
}

po::options_description MergeConfiguration::commandLineOptions() {
    po::options_description description = makeDescription("Orvek Merge options");
    addCommonOptions(description);
    return description;
}

po::options_description MergeConfiguration::configurationOptions() {
    po::options_description description = makeDescription("Orvek Merge Configuration");
    addCommonOptions(description);
    return description;
}

} // namespace orvek
