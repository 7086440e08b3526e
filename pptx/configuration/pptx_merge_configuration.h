#ifndef DOVETEL_PPTX_CONFIGURATION_PPTX_MERGE_CONFIGURATION_H
#define DOVETEL_PPTX_CONFIGURATION_PPTX_MERGE_CONFIGURATION_H

// The option group of the presentation merge, filled from the command line
// and the configuration file; a merge copies its values into each
// document's context when it starts.

#include "core/configuration/configuration.h"
#include "pptx/configuration/pptx_merge_options.h"

#include <cstdint>

namespace pptx {

class MergeConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 10;

    std::string name() const override { return "PptxMerge"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The six options in their order; an offset that is negative or above
    // the package layer's largest offset fails the option parsing.
    void addCommonOptions(boost::program_options::options_description& description);

    // The parsed values.
    const MergeOptions& options() const { return options_; }

private:
    MergeOptions options_;
};

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
// Read only where a merge starts.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace pptx

#endif
