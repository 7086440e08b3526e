/*
 * Describes the word-processing merge options to Boost.Program_options and ties them to the fields
 * of a MergeOptions object. The command line and the configuration file get their descriptions
 * from the same addCommonOptions, so both accept the same keys with the same defaults. The
 * word-by-word mode has its own parser, which shares one table of words with the function that
 * names a mode.
 */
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

// The initializer does the registration during static initialization. It passes the address of the
// pointer, which is still empty then.
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMergeConfig);

// The member pointer picks both the field to fill and its default from a fresh MergeOptions, so
// the two cannot be mismatched.
po::typed_value<std::int64_t>* offsetValue(const char* key, MergeOptions* options, std::int64_t MergeOptions::*field) {
    return ooxml::offsetOption(key, &(options->*field), MergeOptions().*field, MergeConfiguration::theMaxIdOffset);
}

typedef MergeConfiguration::EWordByWord Mode;
// Read in both directions, so a new mode needs a row here: without one its name is empty and
// validate refuses its word.
const std::pair<const char*, Mode> theModeWords[] = {{"no", Mode::no}, {"all", Mode::all}, {"smart", Mode::smart}};

} // namespace

const char* wordByWordName(MergeConfiguration::EWordByWord mode) {
    for (const auto& word : theModeWords) {
        if (word.second == mode)
            return word.first;
    }
    return "";
}

// Boost finds this overload by argument-dependent lookup, so it must stay in the namespace of
// MergeConfiguration. The unnamed pointer only selects the overload for this type.
void validate(boost::any& out, const std::vector<std::string>& tokens, MergeConfiguration::EWordByWord*, int) {
    // Throws when the option already has a value, as when it is given twice in one source.
    po::validators::check_first_occurrence(out);
    const std::string& token = po::validators::get_single_string(tokens);
    for (const auto& word : theModeWords) {
        if (boost::algorithm::iequals(token, word.first)) {
            // The any must hold exactly EWordByWord, the type the library casts it back to. Case
            // is ignored, so "SMART" gives Mode::smart.
            out = boost::any(word.second);
            return;
        }
    }
    throw po::validation_error(po::validation_error::invalid_option_value);
}

// The description keeps raw pointers into options_, so this object must still exist when the
// values are notified.
void MergeConfiguration::addCommonOptions(po::options_description& description) {
    // The library writes into the fields when the values are notified.
    MergeOptions* const self = &options_;
    // Defaults come from a fresh object, not from options_, which may already hold other values.
    const MergeOptions defaults;
    description.add_options()
        ("docx.merge.wordByWord",
         po::value<EWordByWord>(&self->wordByWord)
             ->default_value(defaults.wordByWord, wordByWordName(defaults.wordByWord)),
         "word by word algorithm no|all|smart")
        ("docx.merge.autoAcceptTrackChanges",
         po::value<bool>(&self->autoAcceptTrackChanges)->default_value(defaults.autoAcceptTrackChanges),
         "automatically accept tracked changes in input docs")
        ("docx.merge.trackChanges", po::value<bool>(&self->trackChanges)->default_value(defaults.trackChanges),
         "track changes")
        ("docx.merge.addFieldDirtyFlag", po::value<bool>(&self->addDirtyFlag)->default_value(defaults.addDirtyFlag),
         "add dirty flag to complex fields in output")
        ("docx.debug.notesIdOffset", offsetValue("docx.debug.notesIdOffset", self, &MergeOptions::notesIdOffset),
         "endnotes and footnotes id offset")
        ("docx.debug.numberingIdOffset",
         offsetValue("docx.debug.numberingIdOffset", self, &MergeOptions::numberingIdOffset),
         "numbering id offset")
        ("docx.debug.objectIdOffset", offsetValue("docx.debug.objectIdOffset", self, &MergeOptions::objectIdOffset),
         "object id offset")
        ("docx.debug.shapeIdOffset", offsetValue("docx.debug.shapeIdOffset", self, &MergeOptions::shapeIdOffset),
         "shape id offset")
        ("docx.debug.wpDocPrIdOffset", offsetValue("docx.debug.wpDocPrIdOffset", self, &MergeOptions::drawingIdOffset),
         "drawings id offset")
        ("docx.debug.trackChangesIdOffset",
         offsetValue("docx.debug.trackChangesIdOffset", self, &MergeOptions::trackChangesIdOffset),
         "track changes id offset");
}

po::options_description MergeConfiguration::commandLineOptions() {
    // 80 is the width of the help text, and 40 the least width kept for the descriptions.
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
