/*
 * Describes the presentation merge options for the command line and for the configuration file and
 * binds each key to a field of the group's single options object. Both descriptions come from one
 * shared function, so the two sources accept the same keys. The group's global pointer is
 * registered with the configuration manager during static initialization.
 */
#include "pptx/configuration/pptx_merge_configuration.h"

#include "core/configuration/configuration_manager.h"
#include "open_xml/configuration/ooxml_merge_configuration.h"

#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace pptx {

MergeConfigurationSPtr gMergeConfig;

namespace {

// Exists for the side effect of its initializer, which hands over the pointer's address, not its
// value.
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMergeConfig);

// The member pointer selects both the storage and the default, so the two cannot come from
// different fields.
po::typed_value<std::int64_t>* offsetValue(const char* key, MergeOptions* options, std::int64_t MergeOptions::*field) {
    // The default is that of the field in fresh options.
    return ooxml::offsetOption(key, &(options->*field), MergeOptions().*field,
                                ooxml::MergeConfiguration::theMaxIdOffset);
}

} // namespace

void MergeConfiguration::addCommonOptions(po::options_description& description) {
    // The library writes into the fields when the values are notified.
    MergeOptions* const self = &options_;
    // The description keeps raw pointers into options_, so this object must outlive it and any
    // parse made with it. The order of the entries is the order in the help.
    description.add_options()
        ("pptx.merge.addConflictComments",
         po::value<bool>(&self->addConflictComments)->default_value(MergeOptions().addConflictComments),
         "add comments describing merge conflicts")
        ("pptx.debug.commentFilesIdOffset",
         offsetValue("pptx.debug.commentFilesIdOffset", self, &MergeOptions::commentFilesIdOffset),
         "comment files id offset")
        ("pptx.debug.notesSlideFilesIdOffset",
         offsetValue("pptx.debug.notesSlideFilesIdOffset", self, &MergeOptions::notesSlideFilesIdOffset),
         "notesSlide files id offset")
        ("pptx.debug.slideFilesIdOffset",
         offsetValue("pptx.debug.slideFilesIdOffset", self, &MergeOptions::slideFilesIdOffset),
         "slide files id offset")
        ("pptx.debug.slideLayoutFilesIdOffset",
         offsetValue("pptx.debug.slideLayoutFilesIdOffset", self, &MergeOptions::slideLayoutFilesIdOffset),
         "slideLayout files id offset")
        ("pptx.debug.slideMasterFilesIdOffset",
         offsetValue("pptx.debug.slideMasterFilesIdOffset", self, &MergeOptions::slideMasterFilesIdOffset),
         "slideMaster files id offset");
}

po::options_description MergeConfiguration::commandLineOptions() {
    // 80 is the line length, 40 the least width kept for the descriptions.
    po::options_description description("Pptx Merge options", 80, 40);
    addCommonOptions(description);
    return description;
}

po::options_description MergeConfiguration::configurationOptions() {
    po::options_description description("Pptx Merge Configuration", 80, 40);
    addCommonOptions(description);
    return description;
}

} // namespace pptx
