// The presentation options (order and defaults in help, values from the
// command line and a file, offsets refused out of range) and the document
// context's id counter and path maps.

#include "pptx/configuration/pptx_document_context.h"
#include "pptx/configuration/pptx_merge_configuration.h"

#include "core/configuration/tests/option_parsing.h"
#include "open_xml/configuration/ooxml_merge_configuration.h"

#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace po = boost::program_options;

namespace pptx_configuration_test {

// In the order in which the group declares its offsets; offsetOf pairs them with the fields by
// index, so both must change together.
const char* const theOffsetKeys[] = {
    "pptx.debug.commentFilesIdOffset",     "pptx.debug.notesSlideFilesIdOffset",
    "pptx.debug.slideFilesIdOffset",       "pptx.debug.slideLayoutFilesIdOffset",
    "pptx.debug.slideMasterFilesIdOffset",
};

// Reads the field that a key should fill, independently of the binding under test. An unknown key
// records a failure and yields -1, which no accepted offset can equal.
std::int64_t offsetOf(const pptx::MergeConfiguration& config, const std::string& key) {
    const pptx::MergeOptions& options = config.options();
    const std::pair<const char*, std::int64_t> values[] = {
        {theOffsetKeys[0], options.commentFilesIdOffset},     {theOffsetKeys[1], options.notesSlideFilesIdOffset},
        {theOffsetKeys[2], options.slideFilesIdOffset},       {theOffsetKeys[3], options.slideLayoutFilesIdOffset},
        {theOffsetKeys[4], options.slideMasterFilesIdOffset},
    };
    for (const auto& value : values)
        if (key == value.first)
            return value.second;
    ADD_FAILURE() << key;
    return -1;
}

using cfgtest::parseCommandLine;
using cfgtest::parseFile;

// Checks the text of both descriptions, then the values of a group that has parsed nothing.
TEST(PptxMergeConfigurationTest, HelpListsTheSixOptionsInOrderWithTheirDefaults) {
    pptx::MergeConfiguration config;
    EXPECT_EQ("PptxMerge", config.name());
    std::ostringstream help;
    help << config.commandLineOptions();
    const std::string text = help.str();
    EXPECT_EQ(0u, text.find("Pptx Merge options:")) << text;
    // The bool shows its default as 0 too, not as false.
    const char* const lines[] = {
        "--pptx.merge.addConflictComments arg (=0)",   "--pptx.debug.commentFilesIdOffset arg (=0)",
        "--pptx.debug.notesSlideFilesIdOffset arg (=0)", "--pptx.debug.slideFilesIdOffset arg (=0)",
        "--pptx.debug.slideLayoutFilesIdOffset arg (=0)", "--pptx.debug.slideMasterFilesIdOffset arg (=0)",
    };
    // The caption starts at position 0, so even the first option must be found beyond it. Moving
    // last forward at each hit turns the presence test into an order test.
    std::size_t last = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::size_t at = text.find(line);
        ASSERT_NE(std::string::npos, at);
        EXPECT_GT(at, last);
        last = at;
    }
    // Searched apart from the option names, because a name too long for its column pushes the
    // description onto the next line.
    for (const char* help : {"add comments describing merge conflicts", "comment files id offset",
                             "notesSlide files id offset", "slideLayout files id offset"})
        EXPECT_NE(std::string::npos, text.find(help)) << help;
    std::ostringstream fileHelp;
    fileHelp << config.configurationOptions();
    EXPECT_EQ(0u, fileHelp.str().find("Pptx Merge Configuration:"));

    // No values were parsed or notified here, so these are the fields' own initial values, which
    // must agree with the defaults printed in the help.
    EXPECT_FALSE(config.options().addConflictComments);
    for (const char* key : theOffsetKeys)
        EXPECT_EQ(0, offsetOf(config, key)) << key;
}

// The switch is given as 1 in one source and as true in the other; both spellings have to be read
// as a bool.
TEST(PptxMergeConfigurationTest, ValuesFromCommandLineAndFile) {
    pptx::MergeConfiguration config;
    parseCommandLine(config, {"--pptx.merge.addConflictComments", "1"});
    EXPECT_TRUE(config.options().addConflictComments);
    pptx::MergeConfiguration fromFile;
    parseFile(fromFile, "pptx.merge.addConflictComments = true\n");
    EXPECT_TRUE(fromFile.options().addConflictComments);

    // Each key gets fresh groups, so a value left by an earlier key cannot hide a wrong binding.
    for (const char* key : theOffsetKeys) {
        SCOPED_TRACE(key);
        pptx::MergeConfiguration fromCommandLine;
        parseCommandLine(fromCommandLine, {std::string("--") + key, "5"});
        EXPECT_EQ(5, offsetOf(fromCommandLine, key));
        // With 5 stored for one key, the other four must still be 0; two keys bound to the same
        // field would show up here.
        for (const char* other : theOffsetKeys) {
            if (std::string(other) != key) {
                EXPECT_EQ(0, offsetOf(fromCommandLine, other)) << other;
            }
        }
        pptx::MergeConfiguration fromFile;
        parseFile(fromFile, std::string(key) + " = 7\n");
        EXPECT_EQ(7, offsetOf(fromFile, key));
    }
}

// Covers both sides of the range: values outside it are refused from either source, and the
// largest offset itself is accepted.
TEST(PptxMergeConfigurationTest, NegativeAndOverflowingOffsetsAreRefused) {
    const std::string max = std::to_string(ooxml::MergeConfiguration::theMaxIdOffset);
    for (const char* key : theOffsetKeys) {
        // All three fit a signed 64-bit integer, the last being its maximum, so they are read
        // successfully and it is the range check that must refuse them.
        for (const std::string value : {"-1", "1000000000000000001", "9223372036854775807"}) {
            SCOPED_TRACE(std::string(key) + " " + value);
            pptx::MergeConfiguration config;
            try {
                // Joined with an equals sign, because a separate -1 could be taken for an option
                // of its own.
                parseCommandLine(config, {std::string("--") + key + "=" + value});
                ADD_FAILURE() << "accepted";
            } catch (const po::error& e) {
                // The message has to name the key, the bounds and the refused value, so that a
                // user can find the wrong entry.
                EXPECT_EQ(std::string(key) + " must lie between 0 and " + max + ", not " + value,
                          std::string(e.what()));
            }
            // The refusal must come before the write into the field. A check made after storing
            // could still give the right message, but would leave the refused value here.
            EXPECT_EQ(0, offsetOf(config, key)) << "nothing stored";
            EXPECT_THROW(parseFile(config, std::string(key) + " = " + value + "\n"), po::error);
        }
        // Beyond 64 bits the value cannot even be read.
        pptx::MergeConfiguration config;
        // This is 2^63, one more than the signed maximum. The conversion fails before any range
        // check, so only the exception type is tested, not the range message.
        EXPECT_THROW(parseCommandLine(config, {std::string("--") + key + "=9223372036854775808"}), po::error);
        // The same group is used again after the failed parse, which must not have spoiled it. The
        // upper bound is inclusive.
        parseCommandLine(config, {std::string("--") + key, max});
        EXPECT_EQ(ooxml::MergeConfiguration::theMaxIdOffset, offsetOf(config, key));
    }
}

// Builds a new path object on each call, so the map tests below depend on comparison by value.
ooxml::PartPathSPtr path(const std::string& text) { return ooxml::PartPathFactory::create(text); }

// Three draws leave the counter at 2147483651. Reserving up to 2147483649 is below that and
// changes nothing; reserving up to 2147483700 moves it to 2147483701, the next id drawn.
TEST(PptxDocumentContextTest, MasterLayoutIdsNeverRepeat) {
    pptx::PptxDocumentContext context;
    EXPECT_EQ(2147483648u, context.nextMasterLayoutId());
    EXPECT_EQ(2147483649u, context.nextMasterLayoutId());
    EXPECT_EQ(2147483650u, context.nextMasterLayoutId());
    context.reserveMasterLayoutIds(2147483649u);
    EXPECT_EQ(2147483651u, context.nextMasterLayoutId()) << "never back";
    context.reserveMasterLayoutIds(2147483700u);
    EXPECT_EQ(2147483701u, context.nextMasterLayoutId());
    pptx::PptxDocumentContext other;
    EXPECT_EQ(2147483648u, other.nextMasterLayoutId()) << "each document counts on its own";
    EXPECT_TRUE(context.slideList().empty());
    EXPECT_TRUE(context.pendingComments().empty());
    EXPECT_FALSE(context.mainThemePath());
}

// The layouts are added as 3, 1, 2, 10, which is neither numeric nor alphabetical order, so a
// container that sorted them would fail.
TEST(PptxDocumentContextTest, LayoutsStayWithTheirMasterInTheOrderAdded) {
    pptx::PptxDocumentContext context;
    const char* const layouts[] = {"/ppt/slideLayouts/slideLayout3.xml", "/ppt/slideLayouts/slideLayout1.xml",
                                   "/ppt/slideLayouts/slideLayout2.xml", "/ppt/slideLayouts/slideLayout10.xml"};
    for (const char* layout : layouts)
        context.addLayoutOfMaster(path("/ppt/slideMasters/slideMaster1.xml"), path(layout));
    context.addLayoutOfMaster(path("/ppt/slideMasters/slideMaster2.xml"), path("/ppt/slideLayouts/slideLayout4.xml"));

    // Looked up by value, through a path object of its own.
    const auto& first = context.layoutsOfMaster(path("/ppt/slideMasters/slideMaster1.xml"));
    // Fatal on purpose: the loop below indexes the four-element layouts array by the size of this
    // list.
    ASSERT_EQ(4u, first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(layouts[i], first[i]->value());
    ASSERT_EQ(1u, context.layoutsOfMaster(path("/ppt/slideMasters/slideMaster2.xml")).size());
    // A master without layouts gives an empty list, not an error.
    EXPECT_TRUE(context.layoutsOfMaster(path("/ppt/slideMasters/slideMaster3.xml")).empty());

    // The two keys are separate objects with equal text, so the second assignment replaces the
    // first: one entry remains, and it leads to slide3.
    context.notesSlideToSlide()[path("/ppt/notesSlides/notesSlide1.xml")] = path("/ppt/slides/slide2.xml");
    context.notesSlideToSlide()[path("/ppt/notesSlides/notesSlide1.xml")] = path("/ppt/slides/slide3.xml");
    ASSERT_EQ(1u, context.notesSlideToSlide().size());
    EXPECT_EQ("/ppt/slides/slide3.xml",
              context.notesSlideToSlide().at(path("/ppt/notesSlides/notesSlide1.xml"))->value());
}

} // namespace pptx_configuration_test
