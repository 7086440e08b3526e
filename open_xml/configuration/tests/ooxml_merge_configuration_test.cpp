// The package layer's options: the nine offsets in their order, from the
// command line and from a configuration file, and the refusal of offsets
// out of range at parsing.

#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/configuration/ooxml_merge_configuration.h"

#include "core/configuration/tests/option_parsing.h"

#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace po = boost::program_options;

namespace ooxml_merge_configuration_test {

// The order is the one the help text must show, and offsetOf pairs entries with fields by index,
// so moving a key here means moving its field there as well.
const char* const theKeys[] = {
    "ooxml.debug.activeXFilesIdOffset",   "ooxml.debug.relationshipIdOffset",  "ooxml.debug.chartFilesIdOffset",
    "ooxml.debug.customXmlFilesIdOffset", "ooxml.debug.embeddingsFilesIdOffset", "ooxml.debug.diagramsFilesIdOffset",
    "ooxml.debug.drawingFilesIdOffset",   "ooxml.debug.mediaFilesIdOffset",    "ooxml.debug.themeFilesIdOffset",
};

// Reads the field that belongs to a key, so that the tests can loop over theKeys. An unknown key
// is reported as a failure and gives -1, which equals none of the values the tests expect (0, 7
// and 10).
std::int64_t offsetOf(ooxml::MergeConfiguration& config, const std::string& key) {
    const ooxml::MergeOptions& options = config.options();
    // The pairs are built anew on each call, so they hold the values as they stand after parsing.
    const std::pair<const char*, std::int64_t> values[] = {
        {theKeys[0], options.activeXFilesIdOffset},   {theKeys[1], options.relationshipIdOffset},
        {theKeys[2], options.chartFilesIdOffset},     {theKeys[3], options.customXmlFilesIdOffset},
        {theKeys[4], options.embeddingsFilesIdOffset}, {theKeys[5], options.diagramsFilesIdOffset},
        {theKeys[6], options.drawingFilesIdOffset},   {theKeys[7], options.mediaFilesIdOffset},
        {theKeys[8], options.themeFilesIdOffset},
    };
    // The key is a std::string, so this compares the text and not the pointers.
    for (const auto& value : values)
        if (key == value.first)
            return value.second;
    ADD_FAILURE() << key;
    return -1;
}

using cfgtest::parseCommandLine;
using cfgtest::parseFile;

TEST(OoxmlMergeConfigurationTest, HelpListsTheNineOffsetsInOrder) {
    ooxml::MergeConfiguration config;
    EXPECT_EQ("OoxmlMerge", config.name());
    EXPECT_EQ("Dummy Revision", config.options().revision);
    std::ostringstream help;
    help << config.commandLineOptions();
    const std::string text = help.str();
    // The heading takes position 0, so even the first key passes the strict comparison with last,
    // which starts at 0.
    EXPECT_EQ(0u, text.find("Ooxml Merge options:")) << text;
    std::size_t last = 0;
    for (const char* key : theKeys) {
        SCOPED_TRACE(key);
        // The text after the key pins the shown default of 0 and also makes sure that the match
        // ends where the option's name ends.
        const std::size_t at = text.find(std::string("--") + key + " arg (=0)");
        // This has to stop the test: npos is the largest size_t, so it would pass as a later
        // position and, once stored in last, fail every key after it.
        ASSERT_NE(std::string::npos, at);
        EXPECT_GT(at, last);
        last = at;
        EXPECT_EQ(0, offsetOf(config, key));
    }
    EXPECT_NE(std::string::npos, text.find("media files id offset"));
}

TEST(OoxmlMergeConfigurationTest, EachOffsetFromCommandLineAndFile) {
    // Each round sets one key and reads back that key's field, so an option bound to another key's
    // field shows up as a 0.
    for (const char* key : theKeys) {
        SCOPED_TRACE(key);
        ooxml::MergeConfiguration fromCommandLine;
        parseCommandLine(fromCommandLine, {std::string("--") + key, "10"});
        EXPECT_EQ(10, offsetOf(fromCommandLine, key));

        // A fresh configuration and a different number keep the file's result apart from the
        // command line's.
        ooxml::MergeConfiguration fromFile;
        parseFile(fromFile, std::string(key) + " = 7\n");
        EXPECT_EQ(7, offsetOf(fromFile, key));
    }
}

TEST(OoxmlMergeConfigurationTest, OffsetsOutOfRangeAreRefused) {
    const std::string max = std::to_string(ooxml::MergeConfiguration::theMaxIdOffset);
    // The two 19-digit values starting with 9223 are the ends of the signed 64-bit range. They
    // convert without error and must be turned down by the range check, with its message.
    for (const std::string value : {"-1", "-9223372036854775808", "1000000000000000001", "9223372036854775807"}) {
        SCOPED_TRACE(value);
        ooxml::MergeConfiguration config;
        try {
            // The equals sign keeps a value such as -1 attached to its option, where a separate
            // token would start with a dash like an option.
            parseCommandLine(config, {"--ooxml.debug.themeFilesIdOffset=" + value});
            ADD_FAILURE() << "accepted";
        } catch (const po::error& e) {
            EXPECT_EQ("ooxml.debug.themeFilesIdOffset must lie between 0 and " + max + ", not " + value,
                      std::string(e.what()));
        }
        // The refused value must not reach the options, so the field still has its default.
        EXPECT_EQ(0, config.options().themeFilesIdOffset) << "nothing stored";
        // The file goes through another key, so the range check is seen on two of the offsets; the
        // error's text is not compared here.
        EXPECT_THROW(parseFile(config, "ooxml.debug.mediaFilesIdOffset = " + value + "\n"), po::error);
    }
    ooxml::MergeConfiguration config;
    // The upper bound itself is accepted.
    parseCommandLine(config, {"--ooxml.debug.relationshipIdOffset", max});
    EXPECT_EQ(ooxml::MergeConfiguration::theMaxIdOffset, config.options().relationshipIdOffset);
    // Twenty nines do not fit into 64 bits and "ten" is no number, so only the kind of error is
    // checked, not its wording.
    EXPECT_THROW(parseCommandLine(config, {"--ooxml.debug.relationshipIdOffset", "99999999999999999999"}), po::error);
    EXPECT_THROW(parseCommandLine(config, {"--ooxml.debug.relationshipIdOffset", "ten"}), po::error);
}

// The element limits: the defaults, each from the command line and from a
// file, and values that are no positive whole number refused naming the key.
TEST(OoxmlMergeConfigurationTest, ElementLimitsFromCommandLineAndFile) {
    // The keys stand without dashes, as a file spells them; the command line cases put the dashes
    // in front.
    const std::string part = "ooxml.merge.partElementLimit";
    const std::string run = "ooxml.merge.runElementLimit";
    {
        ooxml::MergeConfiguration config;
        parseCommandLine(config, {});
        const xml::ElementLimits& limits = config.options().elementLimits;
        EXPECT_EQ(xml::ElementLimits::theDefaultPart, limits.part);
        EXPECT_EQ(xml::ElementLimits::theDefaultRun, limits.run);
        // The limits carry the option names with their dashes, ready to be shown as typed.
        EXPECT_EQ("--" + part, limits.partOption);
        EXPECT_EQ("--" + run, limits.runOption);
    }
    {
        ooxml::MergeConfiguration config;
        // One value is a token of its own and the other follows an equals sign. 9000000000 is
        // above 4294967295, so a limit cut to 32 bits would fail here.
        parseCommandLine(config, {"--" + part, "7", "--" + run + "=9000000000"});
        EXPECT_EQ(7u, config.options().elementLimits.part);
        EXPECT_EQ(9000000000u, config.options().elementLimits.run);
    }
    {
        ooxml::MergeConfiguration config;
        parseFile(config, part + " = 1\n" + run + " = 2\n");
        EXPECT_EQ(1u, config.options().elementLimits.part);
        EXPECT_EQ(2u, config.options().elementLimits.run);
    }
    // 0 and -2 are whole numbers and fail the check for a positive one, which has its own message.
    const struct {
        const char* value;
        const char* message; // empty: the library's own
    } bad[] = {
        {"0", " must be a positive whole number, not 0"},
        {"-2", " must be a positive whole number, not -2"},
        {"1.5", ""},
        {"ten", ""},
        {"", ""},
        {"99999999999999999999", ""},
    };
    for (const auto& row : bad) {
        for (const std::string& key : {part, run}) {
            SCOPED_TRACE(key + " " + row.value);
            ooxml::MergeConfiguration config;
            try {
                parseCommandLine(config, {"--" + key + "=" + row.value});
                ADD_FAILURE() << "accepted";
            } catch (const po::error& e) {
                const std::string what = e.what();
                // The key must be named whichever check refuses the value.
                EXPECT_NE(std::string::npos, what.find(key)) << what;
                if (*row.message) {
                    EXPECT_EQ(key + row.message, what);
                }
            }
            // Both limits are looked at whichever key was tried, so a value stored under the wrong
            // one would be noticed too.
            EXPECT_EQ(xml::ElementLimits::theDefaultPart, config.options().elementLimits.part) << "nothing stored";
            EXPECT_EQ(xml::ElementLimits::theDefaultRun, config.options().elementLimits.run) << "nothing stored";
            EXPECT_THROW(parseFile(config, key + " = " + row.value + "\n"), po::error);
        }
    }
}

TEST(OoxmlDocumentContextTest, StartsEmpty) {
    ooxml::OoxmlDocumentContext context;
    EXPECT_FALSE(context.mainThemePath());
    for (const i18n::DashLocale& locale : context.defaultLocales())
        EXPECT_TRUE(locale.name().empty());
    // The write goes through the named index and the read below through the number 1, which fixes
    // the East Asian locale's place in the array.
    context.mutableDefaultLocales()[ooxml::OoxmlDocumentContext::eastAsiaLocale] = i18n::DashLocale("ja-JP");
    EXPECT_EQ("ja-JP", context.defaultLocales()[1].name());
}

} // namespace ooxml_merge_configuration_test
