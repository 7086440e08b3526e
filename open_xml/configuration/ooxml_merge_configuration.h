#ifndef DOVETEL_OPEN_XML_CONFIGURATION_OOXML_MERGE_CONFIGURATION_H
#define DOVETEL_OPEN_XML_CONFIGURATION_OOXML_MERGE_CONFIGURATION_H

// The option group of the package layer: offsets added to the numbers of
// renumbered part files and relationship ids (for tests and debugging), and
// the program's revision text written into generated content types parts.

#include "core/configuration/configuration.h"

#include <cstdint>

namespace ooxml {

class MergeConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 10;
    // The largest offset accepted: the numbers made from it, offset plus a
    // count of parts or relationships, stay far from overflowing.
    static constexpr std::int64_t theMaxIdOffset = 1000000000000000000;
    // The revision text until the application stores its own.
    static constexpr const char* theDefaultRevision = "Dummy Revision";

    std::string name() const override { return "OoxmlMerge"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The nine offsets, in the order of the options; an offset given as a
    // negative number or above theMaxIdOffset fails the option parsing.
    void addCommonOptions(boost::program_options::options_description& description);

    std::int64_t activeXFilesIdOffset() const { return activeXFilesIdOffset_; }
    std::int64_t chartFilesIdOffset() const { return chartFilesIdOffset_; }
    std::int64_t customXmlFilesIdOffset() const { return customXmlFilesIdOffset_; }
    std::int64_t diagramsFilesIdOffset() const { return diagramsFilesIdOffset_; }
    std::int64_t drawingFilesIdOffset() const { return drawingFilesIdOffset_; }
    std::int64_t embeddingsFilesIdOffset() const { return embeddingsFilesIdOffset_; }
    std::int64_t mediaFilesIdOffset() const { return mediaFilesIdOffset_; }
    std::int64_t relationshipIdOffset() const { return relationshipIdOffset_; }
    std::int64_t themeFilesIdOffset() const { return themeFilesIdOffset_; }

    // "Dummy Revision" until the application stores its revision text.
    const std::string& revision() const { return revision_; }
    void setRevision(const std::string& revision) { revision_ = revision; }

private:
    std::int64_t activeXFilesIdOffset_ = 0;
    std::int64_t chartFilesIdOffset_ = 0;
    std::int64_t customXmlFilesIdOffset_ = 0;
    std::int64_t diagramsFilesIdOffset_ = 0;
    std::int64_t drawingFilesIdOffset_ = 0;
    std::int64_t embeddingsFilesIdOffset_ = 0;
    std::int64_t mediaFilesIdOffset_ = 0;
    std::int64_t relationshipIdOffset_ = 0;
    std::int64_t themeFilesIdOffset_ = 0;
    std::string revision_ = theDefaultRevision;
};

// An id offset option, 0 by default: a value below 0 or above max fails
// the option parsing naming the key; a valid one is stored into the field.
boost::program_options::typed_value<std::int64_t>* offsetOption(const char* key, std::int64_t* field,
                                                                std::int64_t max);

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace ooxml

#endif
