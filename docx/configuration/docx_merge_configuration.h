#ifndef DOVETEL_DOCX_CONFIGURATION_DOCX_MERGE_CONFIGURATION_H
#define DOVETEL_DOCX_CONFIGURATION_DOCX_MERGE_CONFIGURATION_H

// The option group of the word-processing merge: how bodies merge, whether
// tracked changes in the inputs are accepted and written into the result,
// dirty field marks, and the first numbers of the ids the merge renumbers.

#include "core/configuration/configuration.h"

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

    // How a body (and headers and footers) merges.
    enum class EWordByWord : std::int32_t {
        no = 0,    // as a sequence of block elements
        all = 1,   // the whole body as one text passage
        smart = 2, // block elements, changed ranges word by word
    };

    std::string name() const override { return "DocxMerge"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The ten options in their order; an offset that is negative or above
    // theMaxIdOffset fails the option parsing.
    void addCommonOptions(boost::program_options::options_description& description);

    EWordByWord wordByWord() const { return wordByWord_; }
    bool addDirtyFlag() const { return addDirtyFlag_; }
    bool autoAcceptTrackChanges() const { return autoAcceptTrackChanges_; }
    bool trackChanges() const { return trackChanges_; }
    std::int64_t notesIdOffset() const { return notesIdOffset_; }
    std::int64_t numberingIdOffset() const { return numberingIdOffset_; }
    std::int64_t objectIdOffset() const { return objectIdOffset_; }
    std::int64_t shapeIdOffset() const { return shapeIdOffset_; }
    std::int64_t drawingIdOffset() const { return drawingIdOffset_; }
    std::int64_t trackChangesIdOffset() const { return trackChangesIdOffset_; }

private:
    EWordByWord wordByWord_ = EWordByWord::smart;
    bool addDirtyFlag_ = false;
    bool autoAcceptTrackChanges_ = false;
    bool trackChanges_ = false;
    std::int64_t notesIdOffset_ = 0;
    std::int64_t numberingIdOffset_ = 0;
    std::int64_t objectIdOffset_ = 0;
    std::int64_t shapeIdOffset_ = 0;
    std::int64_t drawingIdOffset_ = 0;
    std::int64_t trackChangesIdOffset_ = 0;
};

// The option library's reader of word-by-word values: "no", "all" or
// "smart" in any letter case, given once.
void validate(boost::any& out, const std::vector<std::string>& tokens, MergeConfiguration::EWordByWord*, int);

typedef boost::shared_ptr<MergeConfiguration> MergeConfigurationSPtr;

// Null until start-up level 5; holds the parsed values from level 7 on.
extern MergeConfigurationSPtr gMergeConfig;

} // namespace docx

#endif
