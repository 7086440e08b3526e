#include "docx/configuration/docx_merge_configuration.h"

#include "core/configuration/configuration_manager.h"
#include "open_xml/configuration/ooxml_merge_configuration.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/program_options/errors.hpp>
#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace docx {

MergeConfigurationSPtr gMergeConfig;

namespace {

[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMergeConfig);

po::typed_value<std::int64_t>* offsetValue(const char* key, std::int64_t* field) {
    return ooxml::offsetOption(key, field, MergeConfiguration::theMaxIdOffset);
}

} // namespace

void validate(boost::any& out, const std::vector<std::string>& tokens, MergeConfiguration::EWordByWord*, int) {
    po::validators::check_first_occurrence(out);
    const std::string& token = po::validators::get_single_string(tokens);
    typedef MergeConfiguration::EWordByWord Mode;
    const std::pair<const char*, Mode> words[] = {{"no", Mode::no}, {"all", Mode::all}, {"smart", Mode::smart}};
    for (const auto& word : words) {
        if (boost::algorithm::iequals(token, word.first)) {
            out = boost::any(word.second);
            return;
        }
    }
    throw po::validation_error(po::validation_error::invalid_option_value);
}

void MergeConfiguration::addCommonOptions(po::options_description& description) {
    // The library writes into the fields when the values are notified.
    MergeConfiguration* const self = this;
    description.add_options()
        ("docx.merge.wordByWord",
         po::value<EWordByWord>(&self->wordByWord_)->default_value(EWordByWord::smart, "smart"),
         "word by word algorithm no|all|smart")
        ("docx.merge.autoAcceptTrackChanges",
         po::value<bool>(&self->autoAcceptTrackChanges_)->default_value(false, "0"),
         "automatically accept tracked changes in input docs")
        ("docx.merge.trackChanges", po::value<bool>(&self->trackChanges_)->default_value(false, "0"),
         "track changes")
        ("docx.merge.addFieldDirtyFlag", po::value<bool>(&self->addDirtyFlag_)->default_value(false, "0"),
         "add dirty flag to complex fields in output")
        ("docx.debug.notesIdOffset", offsetValue("docx.debug.notesIdOffset", &self->notesIdOffset_),
         "endnotes and footnotes id offset")
        ("docx.debug.numberingIdOffset", offsetValue("docx.debug.numberingIdOffset", &self->numberingIdOffset_),
         "numbering id offset")
        ("docx.debug.objectIdOffset", offsetValue("docx.debug.objectIdOffset", &self->objectIdOffset_),
         "object id offset")
        ("docx.debug.shapeIdOffset", offsetValue("docx.debug.shapeIdOffset", &self->shapeIdOffset_),
         "shape id offset")
        ("docx.debug.wpDocPrIdOffset", offsetValue("docx.debug.wpDocPrIdOffset", &self->drawingIdOffset_),
         "drawings id offset")
        ("docx.debug.trackChangesIdOffset",
         offsetValue("docx.debug.trackChangesIdOffset", &self->trackChangesIdOffset_), "track changes id offset");
}

po::options_description MergeConfiguration::commandLineOptions() {
    po::options_description description("Docx Merge options", 80, 40);
    addCommonOptions(description);
    return description;
}

po::options_description MergeConfiguration::configurationOptions() {
    po::options_description description("Docx Merge Configuration", 80, 40);
    addCommonOptions(description);
    return description;
}

} // namespace docx
