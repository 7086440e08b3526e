#ifndef DOVETEL_OPEN_XML_CONFIGURATION_OOXML_MERGE_CONFIGURATION_H
#define DOVETEL_OPEN_XML_CONFIGURATION_OOXML_MERGE_CONFIGURATION_H

// The option group of the package layer, filled from the command line and
// the configuration file; a merge copies its values into each document's
// context when it starts.

#include "core/configuration/configuration.h"
#include "open_xml/configuration/ooxml_merge_options.h"

#include <cstddef>
#include <cstdint>

namespace ooxml {

class MergeConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 10;
    // The largest offset accepted: the numbers made from it, offset plus a
    // count of parts or relationships, stay far from overflowing.
    static constexpr std::int64_t theMaxIdOffset = 1000000000000000000;

    std::string name() const override { return "OoxmlMerge"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The two element limits, then the nine offsets, in the order of the
    // options; a limit that is no positive whole number, or an offset given
    // as a negative number or above theMaxIdOffset, fails the option parsing.
    void addCommonOptions(boost::program_options::options_description& description);

    // The parsed values; the revision text stays the default, a merge puts
    // the program's own into its copy.
    const MergeOptions& options() const { return options_; }

private:
    MergeOptions options_;
};

// An id offset option with its default: a value below 0 or above max fails
// the option parsing naming the key; a valid one is stored into the field.
boost::program_options::typed_value<std::int64_t>* offsetOption(const char* key, std::int64_t* field,
                                                                std::int64_t defaultValue, std::int64_t max);

// A limit option with its default: a value below 1 fails the option parsing
// naming the key; a valid one is stored into the field.
boost::program_options::typed_value<std::int64_t>* limitOption(const char* key, std::size_t* field,
                                                               std::size_t defaultValue);

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
// Read only where a merge starts.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace ooxml

#endif
