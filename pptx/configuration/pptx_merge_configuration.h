#ifndef DOVETEL_PPTX_CONFIGURATION_PPTX_MERGE_CONFIGURATION_H
#define DOVETEL_PPTX_CONFIGURATION_PPTX_MERGE_CONFIGURATION_H

// The option group of the presentation merge: whether conflicted slides get
// a comment, and the offsets added to the numbers of renumbered comment,
// notes slide, slide, layout and master files (for tests and debugging).

#include "core/configuration/configuration.h"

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

    bool addConflictComments() const { return addConflictComments_; }
    std::int64_t commentFilesIdOffset() const { return commentFilesIdOffset_; }
    std::int64_t notesSlideFilesIdOffset() const { return notesSlideFilesIdOffset_; }
    std::int64_t slideFilesIdOffset() const { return slideFilesIdOffset_; }
    std::int64_t slideLayoutFilesIdOffset() const { return slideLayoutFilesIdOffset_; }
    std::int64_t slideMasterFilesIdOffset() const { return slideMasterFilesIdOffset_; }

private:
    bool addConflictComments_ = false;
    std::int64_t commentFilesIdOffset_ = 0;
    std::int64_t notesSlideFilesIdOffset_ = 0;
    std::int64_t slideFilesIdOffset_ = 0;
    std::int64_t slideLayoutFilesIdOffset_ = 0;
    std::int64_t slideMasterFilesIdOffset_ = 0;
};

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace pptx

#endif
