/*
 * Describes the limits of the text merge as program options, once for the command line and once
 * for the configuration. Both descriptions are filled by addCommonOptions, so an option added
 * there appears in both, and both bind to the same options member, which must therefore outlive
 * any parse that uses them.
 */
#include "orvek/configuration/orvek_merge_configuration.h"

#include "core/configuration/configuration_manager.h"

#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace orvek {

MergeConfigurationSPtr gMergeConfig;

namespace {
// Runs during static initialisation and passes the address, since the pointer itself is still null
// then.
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMergeConfig);
} // namespace

void MergeConfiguration::addCommonOptions(po::options_description& description) {
    // A fresh set supplies the defaults, so values already held in options cannot leak into them.
    const TextMergeOptions defaults;
    description.add_options()
        ("orvek.merge.text.maxLessChangesBonus",
         po::value<unsigned long>(&options.maxLessChangesBonus)->default_value(defaults.maxLessChangesBonus),
         "text max less changes bonus")
        ("orvek.merge.text.maxChangedPercentage",
         po::value<unsigned long>(&options.maxChangedPercentage)->default_value(defaults.maxChangedPercentage),
         "text max changed percentage")
        ("orvek.merge.text.minSizeOfChangesHole",
         po::value<unsigned long>(&options.minSizeOfChangesHole)->default_value(defaults.minSizeOfChangesHole),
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
