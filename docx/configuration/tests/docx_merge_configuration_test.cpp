// The word-processing options (their order and defaults in help, the
// word-by-word words, the offsets and their bounds) and the id counters of
// a document context.

#include "docx/configuration/docx_document_context.h"
#include "docx/configuration/docx_merge_configuration.h"

#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

namespace po = boost::program_options;

namespace docx_merge_configuration_test {

typedef docx::MergeConfiguration::EWordByWord Mode;

// The order pairs each key with the member at the same index in offsetOf, so both lists must
// change together. The key ending in wpDocPrIdOffset belongs to drawingIdOffset.
const char* const theOffsetKeys[] = {
    "docx.debug.notesIdOffset",  "docx.debug.numberingIdOffset",  "docx.debug.objectIdOffset",
    "docx.debug.shapeIdOffset", "docx.debug.wpDocPrIdOffset", "docx.debug.trackChangesIdOffset",
};

// Lets the tests loop over key names instead of naming ten members. An unknown key records a
// failure and returns -1, a value outside the accepted offset range.
std::int64_t offsetOf(const docx::MergeConfiguration& config, const std::string& key) {
    const docx::MergeOptions& options = config.options();
    const std::pair<const char*, std::int64_t> values[] = {
        {theOffsetKeys[0], options.notesIdOffset},  {theOffsetKeys[1], options.numberingIdOffset},
        {theOffsetKeys[2], options.objectIdOffset}, {theOffsetKeys[3], options.shapeIdOffset},
        {theOffsetKeys[4], options.drawingIdOffset}, {theOffsetKeys[5], options.trackChangesIdOffset},
    };
    for (const auto& value : values)
        if (key == value.first)
            return value.second;
    ADD_FAILURE() << key;
    return -1;
}

// Takes args by value because the program name has to go in front: the command line parser skips
// argv[0], so without it the first real option would be lost.
void parseCommandLine(docx::MergeConfiguration& config, std::vector<std::string> args) {
    args.insert(args.begin(), "test");
    // These pointers borrow the text held by args, so they are collected only after the insertion,
    // which could move the strings.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    po::variables_map map;
    po::store(
        po::command_line_parser(static_cast<int>(argv.size()), argv.data()).options(config.commandLineOptions()).run(),
        map);
    // Storing only fills the map. The notify step is what hands the parsed values on to the
    // variables bound to the options.
    po::notify(map);
}

// The false argument makes a key that was not registered an error instead of being skipped, so a
// misspelt key cannot pass unnoticed.
void parseFile(docx::MergeConfiguration& config, const std::string& text) {
    std::istringstream file(text);
    po::variables_map map;
    po::store(po::parse_config_file(file, config.configurationOptions(), false), map);
    po::notify(map);
}

TEST(DocxMergeConfigurationTest, HelpListsTheTenOptionsInOrderWithTheirDefaults) {
    docx::MergeConfiguration config;
    EXPECT_EQ("DocxMerge", config.name());
    std::ostringstream help;
    help << config.commandLineOptions();
    const std::string text = help.str();
    EXPECT_EQ(0u, text.find("Docx Merge options:")) << text;
    const char* const lines[] = {
        "--docx.merge.wordByWord arg (=smart)",      "--docx.merge.autoAcceptTrackChanges arg (=0)",
        "--docx.merge.trackChanges arg (=0)",        "--docx.merge.addFieldDirtyFlag arg (=0)",
        "--docx.debug.notesIdOffset arg (=0)",       "--docx.debug.numberingIdOffset arg (=0)",
        "--docx.debug.objectIdOffset arg (=0)",      "--docx.debug.shapeIdOffset arg (=0)",
        "--docx.debug.wpDocPrIdOffset arg (=0)",     "--docx.debug.trackChangesIdOffset arg (=0)",
    };
    // Zero works as the starting point for the strict comparison below because the caption, not an
    // option, stands at position 0.
    std::size_t last = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::size_t at = text.find(line);
        // This has to stop the test: npos is the largest size_t, so a missing line would pass the
        // order check and then make the lines after it fail.
        ASSERT_NE(std::string::npos, at);
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_NE(std::string::npos, text.find("word by word algorithm no|all|smart"));
    std::ostringstream fileHelp;
    fileHelp << config.configurationOptions();
    EXPECT_EQ(0u, fileHelp.str().find("Docx Merge Configuration:"));

    // No arguments have been parsed for this object, so its initial values must already agree with
    // the defaults that the help text prints.
    EXPECT_EQ(Mode::smart, config.options().wordByWord);
    const docx::MergeOptions& options = config.options();
    EXPECT_FALSE(options.autoAcceptTrackChanges || options.trackChanges || options.addDirtyFlag);
    for (const char* key : theOffsetKeys)
        EXPECT_EQ(0, offsetOf(config, key)) << key;
}

TEST(DocxMergeConfigurationTest, WordByWordTakesTheThreeWordsInAnyCaseOnce) {
    // The mode of a refused row is not read; those rows are checked against the default, smart.
    // The value "2" is refused although it is the number behind smart, because words alone are
    // accepted, and a space on either side is refused too.
    const struct {
        const char* value;
        bool accepted;
        Mode mode;
    } rows[] = {
        {"no", true, Mode::no},        {"ALL", true, Mode::all},    {"sMaRt", true, Mode::smart},
        {"smart", true, Mode::smart},  {"smartx", false, Mode::smart}, {" smart", false, Mode::smart},
        {"smart ", false, Mode::smart}, {"", false, Mode::smart},    {"2", false, Mode::smart},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("'") + row.value + "'");
        docx::MergeConfiguration config;
        if (row.accepted) {
            parseCommandLine(config, {"--docx.merge.wordByWord", row.value});
            EXPECT_EQ(row.mode, config.options().wordByWord);
            // A fresh object is used so that a value left by the command line cannot hide a file
            // value that was not stored.
            docx::MergeConfiguration fromFile;
            parseFile(fromFile, std::string("docx.merge.wordByWord = ") + row.value + "\n");
            EXPECT_EQ(row.mode, fromFile.options().wordByWord);
        } else {
            // The exception is caught by hand because its kind is checked as well as its type.
            try {
                parseCommandLine(config, {"--docx.merge.wordByWord", row.value});
                ADD_FAILURE() << "accepted";
            } catch (const po::validation_error& e) {
                EXPECT_EQ(po::validation_error::invalid_option_value, e.kind());
            }
            EXPECT_EQ(Mode::smart, config.options().wordByWord);
        }
    }
    docx::MergeConfiguration config;
    EXPECT_THROW(parseCommandLine(config, {"--docx.merge.wordByWord", "no", "--docx.merge.wordByWord", "all"}),
                 po::multiple_occurrences);
}

TEST(DocxMergeConfigurationTest, SwitchesAndOffsetsFromCommandLineAndFile) {
    docx::MergeConfiguration config;
    // The three spellings 1, true and yes all read as true in the option library.
    parseCommandLine(config, {"--docx.merge.autoAcceptTrackChanges", "1", "--docx.merge.trackChanges", "true",
                              "--docx.merge.addFieldDirtyFlag", "yes"});
    const docx::MergeOptions& options = config.options();
    EXPECT_TRUE(options.autoAcceptTrackChanges && options.trackChanges && options.addDirtyFlag);
    // The switch is the last token here, so nothing follows that could serve as its value.
    EXPECT_THROW(parseCommandLine(config, {"--docx.merge.trackChanges"}), po::error) << "a value is required";

    for (const char* key : theOffsetKeys) {
        SCOPED_TRACE(key);
        docx::MergeConfiguration fromCommandLine;
        parseCommandLine(fromCommandLine, {std::string("--") + key, "10"});
        EXPECT_EQ(10, offsetOf(fromCommandLine, key));
        docx::MergeConfiguration fromFile;
        parseFile(fromFile, std::string(key) + " = 7\n");
        EXPECT_EQ(7, offsetOf(fromFile, key));
    }
}

TEST(DocxMergeConfigurationTest, OffsetsWhoseIdsWouldNotFit32BitsAreRefused) {
    const std::string max = std::to_string(docx::MergeConfiguration::theMaxIdOffset);
    for (const char* key : theOffsetKeys) {
        // The values cover one below the range, one above theMaxIdOffset, a number whose low 32
        // bits are zero and would look like offset 0 if it were cut short, and the largest signed
        // 64-bit number, where adding 1 would overflow.
        for (const std::string value : {"-1", "2147483647", "4294967296", "9223372036854775807"}) {
            SCOPED_TRACE(std::string(key) + " " + value);
            docx::MergeConfiguration config;
            try {
                // Key and value are joined by an equals sign so that -1 stays a value and is not
                // taken for an option starting with a dash.
                parseCommandLine(config, {std::string("--") + key + "=" + value});
                ADD_FAILURE() << "accepted";
            } catch (const po::error& e) {
                EXPECT_EQ(std::string(key) + " must lie between 0 and " + max + ", not " + value,
                          std::string(e.what()));
            }
            EXPECT_EQ(0, offsetOf(config, key)) << "nothing stored";
            EXPECT_THROW(parseFile(config, std::string(key) + " = " + value + "\n"), po::error);
        }
        docx::MergeConfiguration config;
        // The bound itself is accepted: its first id is 2147483646 + 1 = 2147483647, the largest
        // signed 32-bit number.
        parseCommandLine(config, {std::string("--") + key, max});
        EXPECT_EQ(docx::MergeConfiguration::theMaxIdOffset, offsetOf(config, key));
    }
}

// Draws from different counters are mixed on purpose: the object counter still gives 2 after
// drawing and tracked-change ids were taken, so the counters do not share a sequence.
TEST(DocxDocumentContextTest, CountersStartAfterTheirOffsets) {
    docx::MergeConfiguration config;
    parseCommandLine(config, {"--docx.debug.wpDocPrIdOffset", "1000", "--docx.debug.trackChangesIdOffset", "7"});
    docx::DocxDocumentContext context(config.options());
    EXPECT_EQ(1, context.nextObjectId());
    EXPECT_EQ(1, context.nextShapeId());
    EXPECT_EQ(1001, context.nextDrawingId());
    EXPECT_EQ(1002, context.nextDrawingId());
    EXPECT_EQ(8, context.nextTrackChangeId());
    EXPECT_EQ(2, context.nextObjectId());
    EXPECT_TRUE(context.defaultLocales()[2].name().empty());

    // The first context has already reached 1002, yet this one starts again at 1001 from the same
    // options.
    docx::DocxDocumentContext other(config.options());
    EXPECT_EQ(1001, other.nextDrawingId()) << "each document counts on its own";
}

// Builds the counter directly, so offsets that the option parsing refuses can be tried. For
// 2147483648 the first id is 2147483649, which read as a signed 32-bit number is 2147483649 -
// 4294967296 = -2147483647.
TEST(DocxDocumentContextTest, CountersTakeTheLow32BitsAndWrap) {
    const struct {
        std::int64_t offset;
        std::int64_t first;
        std::int64_t second;
    } rows[] = {
        {0, 1, 2},
        {4294967296, 1, 2},
        {2147483648, -2147483647, -2147483646},
        {2147483646, 2147483647, -2147483648},
        {-1, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        docx::IdCounter counter(row.offset);
        EXPECT_EQ(row.first, counter.next());
        EXPECT_EQ(row.second, counter.next());
    }
}

TEST(DocxDocumentContextTest, ConcurrentDrawsNeverRepeatAnId) {
    docx::DocxDocumentContext context;
    const int perThread = 2000;
    // The outer vector gets its full size before the threads start, since each thread keeps a
    // reference to its own element. That leaves the context as the one object they all modify.
    std::vector<std::vector<std::int64_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& ids : drawn)
        threads.emplace_back([&context, &ids] {
            for (int i = 0; i < perThread; ++i)
                ids.push_back(context.nextTrackChangeId());
        });
    // All threads must have ended before their vectors are read.
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::int64_t> all;
    for (const auto& ids : drawn)
        all.insert(ids.begin(), ids.end());
    // A set drops duplicates, so 4 * 2000 = 8000 entries mean no id was repeated. With 1 as the
    // smallest and 8000 as the largest, none was skipped either.
    EXPECT_EQ(4u * perThread, all.size());
    EXPECT_EQ(1, *all.begin());
    EXPECT_EQ(4 * perThread, *all.rbegin());
}

} // namespace docx_merge_configuration_test
