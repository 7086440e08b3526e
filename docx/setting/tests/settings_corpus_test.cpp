// Every word-processing package of the corpus: its settings parts merged
// with themselves keep every child but w:proofState.

#include "docx/setting/tests/settings_test_support.h"

#include "core/primitive/tests/corpus_folder.h"
#include "open_xml/part/tests/part_test_support.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace settings_corpus_test {

namespace fs = boost::filesystem;

// The error_code overloads keep a missing or unreadable docx folder from throwing: the loop ends
// and the list stays empty or short. Directory order is unspecified, so the paths are sorted to
// give repeated runs the same order.
std::vector<std::string> packages() {
    std::vector<std::string> found;
    boost::system::error_code ec;
    for (fs::directory_iterator it(fs::path(dovetel_test::corpusFolder()) / "docx", ec), end; !ec && it != end;
         it.increment(ec))
        found.push_back(it->path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// The names of the root's children, sorted, w:proofState left out.
std::vector<std::string> sortedChildren(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream list(settingstest::childNames(text));
    for (std::string name; list >> name;) {
        if (name != "w:proofState")
            names.push_back(name);
    }
    // The merge writes an order of its own, so both sides are sorted before they are compared.
    // Duplicates stay in, so a lost repeat of an element still shows.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SettingsCorpusTest, EverySettingsPartMergesWithItself) {
    if (!fs::is_directory(dovetel_test::corpusFolder()))
        GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder() << ", skipping the corpus tests";
    // Counts the parts that were really merged. Unreadable packages and absent parts are skipped,
    // so without the check at the end a corpus with no settings part would pass with nothing
    // tested.
    int merged = 0;
    for (const std::string& package : packages()) {
        SCOPED_TRACE(package);
        zip::ZipArchiveReader reader;
        if (qv::isError(reader.open(primitive::LocalPathFactory::create(package)))) {
            ooxmltest::takeMessages(); // not a readable package: the package tests cover it
            continue;
        }
        for (const char* path : {"/word/settings.xml", "/word/glossary/settings.xml"}) {
            SCOPED_TRACE(path);
            std::string text;
            if (qv::isError(reader.uncompress(zip::ZipPathFactory::create(path), text))) {
                ooxmltest::takeMessages(); // the package has no such part
                continue;
            }
            settingstest::MergeOptions options;
            options.path = path;
            // One text in all three places leaves no difference to settle, so an error or a lost
            // child comes from the merge itself. The ASSERT ends the whole test at the first part
            // that does not merge.
            const ooxmltest::PartMerge merge = settingstest::mergeSettingsTexts({text, text, text}, options);
            ASSERT_EQ(qv::ok, merge.code) << merge.report;
            EXPECT_EQ(sortedChildren(text), sortedChildren(merge.text));
            ++merged;
        }
        EXPECT_EQ(qv::ok, reader.close());
    }
    EXPECT_GT(merged, 0);
}

} // namespace settings_corpus_test
