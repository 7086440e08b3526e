// The same inputs give the same result file, byte for byte, whatever the
// number of engine pool workers: zip, text, word-processing and
// presentation merges with many settled and conflicting changes, run with
// one worker and with eight; text and word-processing merges also with none
// (every task on the thread that waits for it).

#include "apps/dovetel/merge_app.h"
#include "apps/dovetel/tests/word_package.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/global_thread_pool.h"
#include "orvek/system/tests/engine_environment.h"
#include "pptx/tests/presentation_package.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <string>

namespace merge_determinism_test {

typedef std::map<std::string, std::string> Entries;

// The engine pool swapped for one of `workers` workers while it lives; none:
// a workerless pool.
class PoolWorkers {
public:
    explicit PoolWorkers(int workers) : saved_(orvek::gThreadPool) {
        orvek::gThreadPool = boost::make_shared<orvek::GlobalThreadPool>(workers, workers);
        orvek::gThreadPool->setWorkerless(workers == 0);
    }
    ~PoolWorkers() {
        orvek::gThreadPool->finish();
        orvek::gThreadPool = saved_;
    }
    PoolWorkers(const PoolWorkers&) = delete;
    PoolWorkers& operator=(const PoolWorkers&) = delete;

private:
    orvek::GlobalThreadPoolSPtr saved_;
};

// The archive with the stored times of its entries zeroed: a packed archive
// stamps every entry with the time of packing.
std::string withoutEntryTimes(std::string archive) {
    const std::size_t timeOffset = 10, dateOffset = 12;
    ziptest::patchHeaders(archive, timeOffset, 0);
    ziptest::patchHeaders(archive, dateOffset, 0);
    return archive;
}

} // namespace merge_determinism_test

// A friend of the merge mode: runs its merge as the command line does.
class MergeDeterminismTest : public ziptest::ScratchTest {
protected:
    // Merges the three scratch files of the extension as the command line does.
    qv::ECode mergeInto(const std::string& result, const std::string& protocol, const std::string& extension) {
        return MergeApp::merge(protocol, scratchPath("base" + extension), scratchPath("leg1" + extension),
                               scratchPath("leg2" + extension), result, MergeApp::Options());
    }

    // The bytes of the result of merging the three files with `workers`
    // pool workers.
    std::string mergeWith(int workers, const std::string& protocol, const std::string& extension) {
        const std::string result = scratchPath("result-" + std::to_string(workers) + extension);
        {
            merge_determinism_test::PoolWorkers pool(workers);
            EXPECT_EQ(qv::ok, mergeInto(result, protocol, extension));
            // Merged trees are released on the memory manager, which would
            // otherwise drop them at the end of the process.
            orvek::gMemoryManager->drain();
        }
        return ziptest::readFile(result);
    }

    // The entries of the package merged with `workers` pool workers, the
    // time of the merge written as the time of saving left out.
    std::vector<std::pair<std::string, std::string>> packageEntriesWith(int workers, const std::string& protocol,
                                                                        const std::string& extension) {
        EXPECT_FALSE(mergeWith(workers, protocol, extension).empty());
        static const std::regex saved("<dcterms:modified[^<]*</dcterms:modified>");
        auto list = packagetest::readEntries(scratchPath("result-" + std::to_string(workers) + extension));
        for (auto& entry : list)
            entry.second = std::regex_replace(entry.second, saved, "");
        return list;
    }

    static void expectSameEntries(const std::vector<std::pair<std::string, std::string>>& one,
                                  const std::vector<std::pair<std::string, std::string>>& eight) {
        ASSERT_LT(4u, one.size());
        ASSERT_EQ(one.size(), eight.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            SCOPED_TRACE(one[i].first);
            EXPECT_EQ(one[i].first, eight[i].first);
            EXPECT_TRUE(one[i].second == eight[i].second) << "the entries differ";
        }
    }
};

namespace merge_determinism_test {

TEST_F(MergeDeterminismTest, ZipResultIsTheSameWithOneOrEightWorkers) {
    // Each leg edits, removes and adds entries the other leaves alone (an
    // archive cannot settle an entry that both legs changed).
    Entries base, leg1, leg2;
    for (std::uint32_t i = 0; i < 240; ++i) {
        const std::string name = "/dir" + std::to_string(i % 9) + "/entry" + std::to_string(i) + ".bin";
        base[name] = ziptest::noise(1500 + i, i);
        const bool leg1Edits = i % 7 == 0, leg1Removes = i % 13 == 0 && !leg1Edits;
        const bool leg2Edits = i % 11 == 0 && !leg1Edits && !leg1Removes;
        if (!leg1Removes)
            leg1[name] = leg1Edits ? "leg 1 " + base[name] : base[name];
        leg2[name] = leg2Edits ? "leg 2 " + base[name] : base[name];
        if (i % 17 == 0)
            leg2["/added/" + std::to_string(i)] = ziptest::noise(700, 1000 + i);
        if (i % 19 == 0)
            leg1["/new/" + std::to_string(i)] = ziptest::noise(900, 2000 + i);
    }
    ziptest::writeArchive(scratchPath("base.zip"), base);
    ziptest::writeArchive(scratchPath("leg1.zip"), leg1);
    ziptest::writeArchive(scratchPath("leg2.zip"), leg2);

    const std::string one = mergeWith(1, "zip-vessa-1.0", ".zip");
    const std::string eight = mergeWith(8, "zip-vessa-1.0", ".zip");
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(withoutEntryTimes(one) == withoutEntryTimes(eight)) << "the archives differ";
}

TEST_F(MergeDeterminismTest, TextResultIsTheSameWithNoneOneOrEightWorkers) {
    // Scattered edits of both legs, some lines edited by both (conflicts),
    // removals and insertions; too much text to be merged without workers
    // unless the pool has none.
    std::string base, leg1, leg2;
    for (int i = 0; i < 6000; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the text\n";
        base += line;
        leg1 += i % 10 == 0 ? "changed by leg 1: " + line : i % 37 == 0 ? "" : line;
        leg2 += i % 10 == 5 || i % 150 == 0 ? "changed by leg 2: " + line : line;
        if (i % 53 == 0)
            leg2 += "inserted by leg 2\n";
    }
    ziptest::writeFile(scratchPath("base.txt"), base);
    ziptest::writeFile(scratchPath("leg1.txt"), leg1);
    ziptest::writeFile(scratchPath("leg2.txt"), leg2);

    ASSERT_LT(MergeApp::theWorkerlessTextBytes, base.size() + leg1.size() + leg2.size());

    const std::string one = mergeWith(1, "text-vessa-1.0", ".txt");
    const std::string eight = mergeWith(8, "text-vessa-1.0", ".txt");
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(1, MergeApp::errorLevel_);
    EXPECT_TRUE(one == eight) << "the texts differ";
    EXPECT_TRUE(one == mergeWith(0, "text-vessa-1.0", ".txt")) << "the texts differ";
}

TEST_F(MergeDeterminismTest, DocxWordMergeIsTheSameWithNoneOneOrEightWorkers) {
    // Paragraphs that both legs change word by word, some the same word two
    // ways (conflicts), bold runs, added paragraphs and a header both change.
    wordtest::Story base, leg1, leg2;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        const auto para = [&n](const std::string& first, const std::string& last) {
            return wordtest::paragraph(wordtest::textRun(first + " words of paragraph ") +
                                       wordtest::textRun(n, "<w:b/>") + wordtest::textRun(" end with " + last + "."));
        };
        base.blocks.push_back(para("Some", "this"));
        const bool both = i % 3 == 0, sameWord = !both && i % 7 == 0;
        leg1.blocks.push_back(both ? para("Many", "this") : sameWord ? para("Few", "this") : para("Some", "this"));
        leg2.blocks.push_back(both ? para("Some", "that") : sameWord ? para("All", "this") : para("Some", "this"));
        if (i % 11 == 0)
            leg2.blocks.push_back(wordtest::p("Added by leg 2 after " + n));
    }
    base.header = {wordtest::p("A header for every page")};
    leg1.header = {wordtest::p("The header for every page")};
    leg2.header = {wordtest::p("A header for each page")};
    wordtest::wordPackage(base, "2020-01-01T10:00:00Z", "Base").write(scratchPath("base.docx"));
    wordtest::wordPackage(leg1, "2021-01-01T10:00:00Z", "One").write(scratchPath("leg1.docx"));
    wordtest::wordPackage(leg2, "2022-01-01T10:00:00Z", "Two").write(scratchPath("leg2.docx"));

    const auto one = packageEntriesWith(1, "docx-vessa-1.0", ".docx");
    EXPECT_EQ(1, MergeApp::errorLevel_);
    const auto eight = packageEntriesWith(8, "docx-vessa-1.0", ".docx");
    EXPECT_EQ(1, MergeApp::errorLevel_);
    expectSameEntries(one, eight);
    expectSameEntries(one, packageEntriesWith(0, "docx-vessa-1.0", ".docx"));
}

TEST_F(MergeDeterminismTest, ManySmallPartsAreMergedWithoutPoolWorkers) {
    // A document of many small header and footer parts is merged on the
    // thread that runs the merge, with both legs' edits; the pool may start
    // workers again afterwards. The same document with few parts is merged
    // with workers.
    for (const int pairs : {400, 20}) {
        SCOPED_TRACE(pairs);
        const auto write = [this, pairs](const std::string& role, int editedHeader, int editedFooter) {
            wordtest::Story story;
            story.blocks = {wordtest::p("The body")};
            story.header = {wordtest::p("The first header")};
            packagetest::Package package = wordtest::wordPackage(story, "2020-01-01T10:00:00Z", role);
            for (int i = 0; i < pairs; ++i) {
                for (const bool header : {true, false}) {
                    const std::string kind = header ? "header" : "footer", n = std::to_string(i + 2);
                    const bool edited = i == (header ? editedHeader : editedFooter);
                    package.xml("/word/" + kind + n + ".xml",
                                std::string(header ? "<w:hdr" : "<w:ftr") + " xmlns:w=\"" + wordtest::theW + "\">" +
                                    wordtest::p(kind + " " + n + (edited ? " edited by " + role : "")) +
                                    (header ? "</w:hdr>" : "</w:ftr>"),
                                wordtest::theWordTypes + kind + "+xml");
                    package.rel("/word/document.xml", {"rId" + kind + n, kind, kind + n + ".xml"});
                }
            }
            package.write(scratchPath(role + ".docx"));
        };
        write("base", -1, -1);
        write("leg1", 5, -1);
        write("leg2", -1, pairs - 5);

        const std::string result = scratchPath("result.docx");
        {
            PoolWorkers pool(2);
            ASSERT_EQ(qv::ok, mergeInto(result, "docx-vessa-1.0", ".docx"));
            const int workers = orvek::gThreadPool->startingCount() + orvek::gThreadPool->runningCount();
            if (pairs >= 400)
                EXPECT_EQ(0, workers);
            else
                EXPECT_LT(0, workers);
            EXPECT_FALSE(orvek::gThreadPool->setWorkerless(false)) << "the pool is left workerless";
            orvek::gMemoryManager->drain();
        }
        EXPECT_EQ(0, MergeApp::errorLevel_);
        std::map<std::string, std::string> entries;
        for (const auto& entry : packagetest::readEntries(result))
            entries.insert(entry);
        EXPECT_EQ(2u * pairs + 1, std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
                      return entry.first.find("/word/header") == 0 || entry.first.find("/word/footer") == 0;
                  }));
        EXPECT_EQ("header 7 edited by leg1|", wordtest::paragraphTexts(entries["/word/header7.xml"]));
        const std::string lastButFive = std::to_string(pairs - 3);
        EXPECT_EQ("footer " + lastButFive + " edited by leg2|",
                  wordtest::paragraphTexts(entries["/word/footer" + lastButFive + ".xml"]));
        EXPECT_EQ("header 8|", wordtest::paragraphTexts(entries["/word/header8.xml"]));
    }
}

TEST_F(MergeDeterminismTest, PresentationIsTheSameWithOneOrEightWorkers) {
    // Slides that each leg edits, slides that both edit (conflicts), slides
    // removed and added, enough of them to keep every worker busy.
    slidetest::Presentation base, leg1, leg2;
    base.slides.clear();
    for (int i = 0; i < 48; ++i)
        base.slides.push_back({"slide" + std::to_string(i + 1) + ".xml", "text of slide " + std::to_string(i),
                               "lang=\"en-US\"", i % 4 == 0});
    leg1 = leg2 = base;
    for (int i = 0; i < 48; ++i) {
        if (i % 3 == 0)
            leg1.slides[i].text += " edited by leg 1";
        if (i % 5 == 0)
            leg2.slides[i].text += " edited by leg 2";
    }
    leg1.slides.push_back({"slide60.xml", "added by leg 1"});
    leg2.slides.erase(leg2.slides.begin() + 7);
    leg2.modified = "2021-01-01T00:00:00Z";
    base.package().write(scratchPath("base.pptx"));
    leg1.package().write(scratchPath("leg1.pptx"));
    leg2.package().write(scratchPath("leg2.pptx"));

    const auto one = packageEntriesWith(1, "pptx-vessa-1.0", ".pptx");
    EXPECT_EQ(1, MergeApp::errorLevel_);
    expectSameEntries(one, packageEntriesWith(8, "pptx-vessa-1.0", ".pptx"));
}

} // namespace merge_determinism_test
