#ifndef DOVETEL_DOCX_CONFIGURATION_DOCX_MERGE_CONFIGURATION_H
#define DOVETEL_DOCX_CONFIGURATION_DOCX_MERGE_CONFIGURATION_H

// The option group of the word-processing merge, filled from the command
// line and the configuration file; a merge copies its values into each
// document's context when it starts.

#include "core/configuration/configuration.h"
#include "docx/configuration/docx_merge_options.h"

#include <boost/any.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace docx {

class MergeConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 10;
    // The largest offset accepted: the first id drawn from it, offset + 1,
    // still fits a signed 32-bit number.
    static constexpr std::int64_t theMaxIdOffset = 2147483646;

    typedef MergeOptions::EWordByWord EWordByWord;

    std::string name() const override { return "DocxMerge"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The ten options in their order; an offset that is negative or above
    // theMaxIdOffset fails the option parsing.
    void addCommonOptions(boost::program_options::options_description& description);

    // The parsed values.
    const MergeOptions& options() const { return options_; }

private:
    MergeOptions options_;
};

// The word naming a word-by-word mode: "no", "all" or "smart".
const char* wordByWordName(MergeConfiguration::EWordByWord mode);
// The option library's reader of word-by-word values: one of those words
// in any letter case, given once.
void validate(boost::any& out, const std::vector<std::string>& tokens, MergeConfiguration::EWordByWord*, int);

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
// Read only where a merge starts.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace docx

#endif
