#ifndef DOVETEL_ORVEK_CONFIGURATION_ORVEK_MERGE_CONFIGURATION_H
#define DOVETEL_ORVEK_CONFIGURATION_ORVEK_MERGE_CONFIGURATION_H

// The option group of the word-level text merge.

#include "core/configuration/configuration.h"
#include "orvek/configuration/text_merge_options.h"

#include <cstdint>

namespace orvek {

class MergeConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 10;

    std::string name() const override { return "OrvekMerge"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The parsed values; a merge takes a copy when it starts.
    TextMergeOptions options;

    void addCommonOptions(boost::program_options::options_description& description);
};

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
// Read only where a merge starts.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace orvek

#endif
