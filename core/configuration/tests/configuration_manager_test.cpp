/*
 * Checks how a configuration manager turns a command line, a configuration file and defaults into
 * option values, and what it reports for bad input. The fixture registers one sample group under
 * key 0; the parse helper runs the manager and captures its standard output. Failures leave a
 * report in per-thread state shared by the tests, so each row that fails has its report taken with
 * handleError before the next row runs.
 */
#include "core/configuration/configuration_manager.h"

#include <boost/make_shared.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace po = boost::program_options;

namespace configuration_manager_test {

// A group with the "config" option and one key usable both ways.
class SampleConfiguration : public cfg::Configuration {
public:
    explicit SampleConfiguration(std::string caption, std::string extra = "", std::string defaultFile = "")
        : caption_(std::move(caption)), extra_(std::move(extra)), defaultFile_(std::move(defaultFile)) {}

    std::string name() const override { return caption_; }
    // Both descriptions bind the color option to the same field, but the default "red" is given
    // only here. A color stored from the file description was therefore written in the file.
    po::options_description commandLineOptions() override {
        auto d = makeDescription(caption_ + " options");
        d.add_options()
            ("config,x", po::value<std::string>(&configFile)->default_value(defaultFile_), "configuration file")
            ((caption_ + ".color").c_str(), po::value<std::string>(&color)->default_value("red"), "a color");
        return d;
    }
    po::options_description configurationOptions() override {
        auto d = makeDescription(caption_ + " Configuration");
        d.add_options()((caption_ + ".color").c_str(), po::value<std::string>(&color), "a color");
        return d;
    }
    std::string commandLineExtraPositionalOptions() const override { return extra_; }

    std::string configFile;
    std::string color;

private:
    std::string caption_;
    std::string extra_;
    std::string defaultFile_;
};

// The unnamed stream is destroyed at the end of its statement, so the file is flushed and closed
// before the path is returned.
std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

struct Parsed {
    qv::ECode code;
    std::string out;
};

// The list is taken by value so that the program name can go in front without changing the
// caller's row; an empty list becomes argc 1.
Parsed parse(cfg::ConfigurationManager& manager, std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    testing::internal::CaptureStdout();
    Parsed result{manager.parse(static_cast<int>(args.size()), args.data()), ""};
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

class ConfigurationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::resetError();
        group = boost::make_shared<SampleConfiguration>("app");
        manager.registerConfiguration(0, group);
    }
    void TearDown() override { qv::resetError(); }

    cfg::ConfigurationManager manager;
    boost::shared_ptr<SampleConfiguration> group;
};

TEST_F(ConfigurationManagerTest, PrecedenceCommandLineThenFileThenDefault) {
    const std::string file = writeFile("precedence.ini", "app.color = blue\n");
    struct Row { std::vector<const char*> args; std::string color; } rows[] = {
        {{}, "red"},                                              // default, no file
        {{"--config", file.c_str()}, "blue"},                     // the file replaces the default
        {{"-x", file.c_str(), "--app.color", "green"}, "green"},  // the command line wins
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.color);
        Parsed p = parse(manager, row.args);
        ASSERT_EQ(qv::ok, p.code);
        EXPECT_EQ(row.color, manager.variablesMap()["app.color"].as<std::string>());
        EXPECT_EQ(row.color, group->color);
    }
}

TEST_F(ConfigurationManagerTest, RejectedInputs) {
    const std::string unknownKey = writeFile("unknown.ini", "app.colour = blue\n");
    const std::string badValue = writeFile("twice.ini", "app.color = a\napp.color = b\n");
    // twice.ini repeats a key that holds a single string, which is refused although each line
    // alone is valid. In the fourth row "--undeclared" does not take the next token, so "value" is
    // left as a bare word and the complaint is about a positional.
    struct Row { std::vector<const char*> args; const char* fragment; } rows[] = {
        {{"--config", unknownKey.c_str()}, "app.colour"},
        {{"--config", badValue.c_str()}, "app.color"},
        {{"bare"}, "positional"},
        {{"--undeclared", "value"}, "positional"},
        {{"--app.color"}, "app.color"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fragment);
        Parsed p = parse(manager, row.args);
        EXPECT_EQ(qv::invalidArgument, p.code);
        EXPECT_EQ(0u, p.out.find("boost::program_options parse error:")) << p.out;
        // Takes the report off the thread. Left pending, it would make the next setError print a
        // notice into the output captured for the next row.
        auto report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(qv::invalidArgument, report->code());
        EXPECT_NE(std::string::npos, report->messageStack().find(row.fragment)) << report->messageStack();
    }
}

// A file named on the command line must be readable; the default file may
// be missing. Errors in a file name it.
TEST_F(ConfigurationManagerTest, ConfigurationFileErrorsNameTheFile) {
    const std::string unknownKey = writeFile("named.ini", "app.colour = blue\n");
    const std::string missing = ::testing::TempDir() + "missing.ini";
    const std::string folder = ::testing::TempDir();
    struct Row {
        std::vector<const char*> args;
        qv::ECode code;
        std::string message;
    } rows[] = {
        {{"--config", unknownKey.c_str()}, qv::invalidArgument, unknownKey + ": unrecognised option 'app.colour'"},
        {{"-x", missing.c_str()}, qv::inaccessible, "The configuration file cannot be read: filename = " + missing},
        {{"-x", folder.c_str()}, qv::inaccessible, "The configuration file cannot be read: filename = " + folder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(row.code, parse(manager, row.args).code);
        auto report = qv::handleError();
        ASSERT_TRUE(report);
        // Equality, not a search: the message stack must hold this one message, with nothing added
        // in front by a calling level.
        EXPECT_EQ(row.message, report->messageStack());
    }

    // The path that -x could not use above is accepted as a default. This needs a manager of its
    // own because the fixture's group was built without a default file.
    cfg::ConfigurationManager withDefault;
    withDefault.registerConfiguration(0, boost::make_shared<SampleConfiguration>("app", "", missing));
    EXPECT_EQ(qv::ok, parse(withDefault, {}).code);
}

// Undeclared options are ignored, and kept as given for a warning.
TEST_F(ConfigurationManagerTest, UndeclaredOptionIsIgnoredAndParseStartsAfresh) {
    ASSERT_EQ(qv::ok, parse(manager, {"--app.color", "green", "--undeclared=1", "--app.colr=blue", "-z"}).code);
    EXPECT_EQ("green", group->color);
    // Names keep their dashes and lose an attached value, so "--undeclared=1" is listed as
    // "--undeclared". The extra parentheses keep the macro from splitting the braced list at its
    // commas.
    EXPECT_EQ((std::vector<std::string>{"--undeclared", "--app.colr", "-z"}), manager.ignoredOptions());
    ASSERT_EQ(qv::ok, parse(manager, {}).code);
    EXPECT_EQ("red", manager.variablesMap()["app.color"].as<std::string>());
    EXPECT_TRUE(manager.ignoredOptions().empty());
}

// The options a command line names, also when it does not parse.
TEST_F(ConfigurationManagerTest, NamedOptionsAreReadTokenByToken) {
    // A short form gives the long name, and the beginning "--app.col" gives the full one. "--conf"
    // counts although its value is absent, "bare" is passed over, and after "--" the token "-x" is
    // no longer an option.
    struct Row {
        std::vector<const char*> args;
        std::set<std::string> names;
    } rows[] = {
        {{"-x", "file", "--app.color=blue"}, {"config", "app.color"}},
        {{"--app.col", "green"}, {"app.color"}},
        {{"bare", "--conf"}, {"config"}},
        {{"--undeclared", "-z", "--", "-x"}, {}},
    };
    for (const Row& row : rows) {
        std::vector<const char*> argv = row.args;
        argv.insert(argv.begin(), "prog");
        EXPECT_EQ(row.names, manager.namedOptions(static_cast<int>(argv.size()), argv.data()));
    }
}

// The clash is expected with no arguments at all, so it has to be found from the registered groups
// and not from what the command line contains.
TEST_F(ConfigurationManagerTest, OnlyOneGroupMayTakeExtraPositionals) {
    manager.registerConfiguration(1, boost::make_shared<SampleConfiguration>("one", "one.rest"));
    manager.registerConfiguration(2, boost::make_shared<SampleConfiguration>("two", "two.rest"));
    Parsed p = parse(manager, {});
    EXPECT_EQ(qv::tooMany, p.code);
    EXPECT_EQ("there is more than one configuration that provide extra positional options",
              qv::handleError()->messageStack());
}

TEST_F(ConfigurationManagerTest, HelpListsGroupsInKeyOrder) {
    manager.registerConfiguration(20, boost::make_shared<SampleConfiguration>("last"));
    manager.registerConfiguration(10, boost::make_shared<SampleConfiguration>("middle"));
    testing::internal::CaptureStdout();
    manager.printHelp();
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, help.find(std::string(cfg::gBannerLine1) + "\n" + cfg::gBannerLine2 + "\n"));
    const auto app = help.find("app options:");
    const auto middle = help.find("middle options:");
    const auto last = help.find("last options:");
    // Checking last is enough: npos is the largest value of its type, so a missing app or middle
    // makes one of the comparisons below fail.
    ASSERT_NE(std::string::npos, last);
    EXPECT_LT(app, middle);
    EXPECT_LT(middle, last);
}

// With a count of 0 there is not even a program name, and the null argv must not be read.
TEST(ConfigurationManagerStatic, ParseWithoutArgumentsDoesNothing) {
    EXPECT_EQ(qv::ok, cfg::ConfigurationManager::s_parse(0, nullptr));
}

} // namespace configuration_manager_test
