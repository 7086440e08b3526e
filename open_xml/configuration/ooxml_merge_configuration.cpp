/*
 * Describes the options of the package layer to Boost.Program_options and receives their values.
 * Each option carries a notifier that checks the parsed number and stores it into the
 * configuration's own MergeOptions, or throws an error naming the key. The fields therefore change
 * only when the library notifies, not while it parses. The command line and the configuration file
 * get separate descriptions bound to the same fields, so the value notified last stands.
 */
#include "open_xml/configuration/ooxml_merge_configuration.h"

#include "core/configuration/configuration_manager.h"

#include <boost/program_options/errors.hpp>
#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace ooxml {

MergeConfigurationSPtr gMergeConfig;

namespace {

// The flag exists only so that the call runs during static initialisation. It hands over the
// address of gMergeConfig, which lets the pointer be filled later; the pointer is defined above it
// and so is initialised first.
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMergeConfig);

// The member pointer picks the same field twice: in options as the place to store, and in a fresh
// MergeOptions as the default.
po::typed_value<std::int64_t>* offsetValue(const char* key, MergeOptions* options, std::int64_t MergeOptions::*field) {
    return offsetOption(key, &(options->*field), MergeOptions().*field, MergeConfiguration::theMaxIdOffset);
}

} // namespace

po::typed_value<std::int64_t>* offsetOption(const char* key, std::int64_t* field, std::int64_t defaultValue,
                                            std::int64_t max) {
    // Both bounds are allowed: with a max of 1000, 0 and 1000 are stored and 1001 throws. The
    // notifier keeps the key and field pointers, so both must live until the values are notified.
    return po::value<std::int64_t>()->default_value(defaultValue)->notifier([key, field, max](std::int64_t value) {
        if (value < 0 || value > max)
            throw po::error(std::string(key) + " must lie between 0 and " + std::to_string(max) + ", not " +
                            std::to_string(value));
        *field = value;
    });
}

// Parsed as a signed number although the field is unsigned, so that -1 arrives as -1 and is
// refused instead of wrapping to a huge limit.
po::typed_value<std::int64_t>* limitOption(const char* key, std::size_t* field, std::size_t defaultValue) {
    return po::value<std::int64_t>()
        ->default_value(static_cast<std::int64_t>(defaultValue))
        ->notifier([key, field](std::int64_t value) {
            // The check comes before the cast, which is lossless only for values that are not
            // negative. Zero is refused too.
            if (value < 1)
                throw po::error(std::string(key) + " must be a positive whole number, not " + std::to_string(value));
            *field = static_cast<std::size_t>(value);
        });
}

void MergeConfiguration::addCommonOptions(po::options_description& description) {
    // The library writes into the fields when the values are notified.
    MergeOptions* const self = &options_;
    // Defaults come from a fresh object, not from options_, so they stay the same even after
    // values have been stored.
    const MergeOptions defaults;
    // Each key is given twice, as the option's name and for its error message; the two must agree.
    // The description takes ownership of the value objects.
    description.add_options()
        (MergeOptions::thePartElementLimitKey,
         limitOption(MergeOptions::thePartElementLimitKey, &self->elementLimits.part, defaults.elementLimits.part),
         "most elements of one XML part")
        (MergeOptions::theRunElementLimitKey,
         limitOption(MergeOptions::theRunElementLimitKey, &self->elementLimits.run, defaults.elementLimits.run),
         "most elements of the XML parts of a merge together")
        ("ooxml.debug.activeXFilesIdOffset",
         offsetValue("ooxml.debug.activeXFilesIdOffset", self, &MergeOptions::activeXFilesIdOffset),
         "active x files id offset")
        ("ooxml.debug.relationshipIdOffset",
         offsetValue("ooxml.debug.relationshipIdOffset", self, &MergeOptions::relationshipIdOffset),
         "relationship id offset")
        ("ooxml.debug.chartFilesIdOffset",
         offsetValue("ooxml.debug.chartFilesIdOffset", self, &MergeOptions::chartFilesIdOffset),
         "chart files id offset")
        ("ooxml.debug.customXmlFilesIdOffset",
         offsetValue("ooxml.debug.customXmlFilesIdOffset", self, &MergeOptions::customXmlFilesIdOffset),
         "custom xml files id offset")
        ("ooxml.debug.embeddingsFilesIdOffset",
         offsetValue("ooxml.debug.embeddingsFilesIdOffset", self, &MergeOptions::embeddingsFilesIdOffset),
         "embeddings files id offset")
        ("ooxml.debug.diagramsFilesIdOffset",
         offsetValue("ooxml.debug.diagramsFilesIdOffset", self, &MergeOptions::diagramsFilesIdOffset),
         "diagrams files id offset")
        ("ooxml.debug.drawingFilesIdOffset",
         offsetValue("ooxml.debug.drawingFilesIdOffset", self, &MergeOptions::drawingFilesIdOffset),
         "drawing files id offset")
        ("ooxml.debug.mediaFilesIdOffset",
         offsetValue("ooxml.debug.mediaFilesIdOffset", self, &MergeOptions::mediaFilesIdOffset),
         "media files id offset")
        ("ooxml.debug.themeFilesIdOffset",
         offsetValue("ooxml.debug.themeFilesIdOffset", self, &MergeOptions::themeFilesIdOffset),
         "theme files id offset");
}

// The object must outlive the description returned, whose notifiers write into options_.
po::options_description MergeConfiguration::commandLineOptions() {
    po::options_description description("Ooxml Merge options", 80, 40);
    addCommonOptions(description);
    return description;
}

po::options_description MergeConfiguration::configurationOptions() {
    po::options_description description("Ooxml Merge Configuration", 80, 40);
    addCommonOptions(description);
    return description;
}

} // namespace ooxml
