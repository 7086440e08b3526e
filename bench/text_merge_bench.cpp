// Times the word-level three-way merge of text passages: a base of 50,000
// words in paragraphs of 50 words, and two legs that each replace, insert
// or delete words at scattered places (one edit in about 300 words).
//
//   text_merge_bench [words, default 50000] [runs, default 5]
//
// Prints the median time of a merge and the base words merged per second.

#include "core/global/global_object_manager.h"
#include "orvek/algorithm/text_merge.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_passage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// With only 20 different words, equal words recur throughout the passage, so a word alone does not
// tell the merge which place it came from.
const char* const theWords[] = {"the", "merge", "of", "two", "edited", "documents", "keeps", "every",
                                "change", "r\xC3\xA9sum\xC3\xA9", "clause", "section", "2024", "and",
                                "paragraph", "with", "its", "styles", "each", "leg"};
const std::size_t theWordsPerParagraph = 50;

typedef std::vector<std::vector<std::string> > Words; // by paragraph

// Starts a new paragraph at every 50th word: 125 words give paragraphs of 50, 50 and 25. The fixed
// seed makes the base the same on every run.
Words baseWords(std::size_t count) {
    std::mt19937 random(11);
    Words words;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % theWordsPerParagraph == 0)
            words.emplace_back();
        words.back().push_back(theWords[random() % (sizeof theWords / sizeof *theWords)]);
    }
    return words;
}

// Replaces, inserts or deletes a word at about one place in `spacing`.
Words edited(const Words& base, unsigned seed, std::size_t spacing) {
    // The seed picks the places and also appears in the new words, so leg 1 gets "edit1" and
    // "new1" and leg 2 "edit2" and "new2".
    std::mt19937 random(seed);
    Words words = base;
    for (std::vector<std::string>& paragraph : words) {
        // The size is read anew each round because the edits below change it.
        for (std::size_t i = 0; i < paragraph.size(); ++i) {
            if (random() % spacing != 0)
                continue;
            switch (random() % 3) {
            case 0:
                paragraph[i] = "edit" + std::to_string(seed);
                break;
            case 1:
                paragraph.insert(paragraph.begin() + static_cast<std::ptrdiff_t>(i), "new" + std::to_string(seed));
                // Steps over the base word that the insertion moved up, so it is not drawn again:
                // an insertion at 3 moves the old word to 4, and the loop goes on at 5.
                ++i;
                break;
            default:
                // The last word of a paragraph is never deleted, so no paragraph becomes empty.
                // After a deletion the next word slides into place i and the loop passes it
                // without a draw.
                if (paragraph.size() > 1)
                    paragraph.erase(paragraph.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    return words;
}

// Joins the words of each paragraph with single spaces, with none in front. The result is a plain
// object pointer, the type that the merge takes and returns.
orvek::ObjectSPtr passage(const Words& words) {
    orvek::TextPassage::Builder builder;
    for (const std::vector<std::string>& paragraphWords : words) {
        std::string text;
        for (const std::string& word : paragraphWords)
            text += (text.empty() ? "" : " ") + word;
        orvek::TextParagraphPartial::Builder paragraph;
        paragraph.set_text(text);
        paragraph.set_locale(i18n::UnderscoreLocale("en_US"));
        builder.mutable_paragraphs()->push_back(paragraph.finalize());
    }
    return builder.finalize();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    static const char* managerArgv[] = {"text_merge_bench", nullptr};
    // Lives until main() returns, so the passages declared after it are destroyed first.
    glb::GlobalObjectManager manager(1, managerArgv);
    if (manager.startupResult() != qv::ok) {
        std::fprintf(stderr, "start-up failed\n");
        return 2;
    }

    const Words words = baseWords(count);
    const orvek::ObjectSPtr base = passage(words);
    // Both legs are edited from the same base words but with different seeds; with spacing 300,
    // 50,000 words give about 167 edits per leg. The legs choose places independently, so they may
    // touch the same word.
    const orvek::ObjectSPtr leg1 = passage(edited(words, 1, 300));
    const orvek::ObjectSPtr leg2 = passage(edited(words, 2, 300));

    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        // Declared inside the loop, so each run starts with an empty result, and the old one is
        // released after its time has been taken.
        orvek::ObjectSPtr result;
        const Clock::time_point start = Clock::now();
        const qv::ECode code =
            orvek::TextMerge::merge3way(orvek::MergeObjectsSubjectSPtr(), base, leg1, leg2, result);
        // Stored before the code is checked, which does no harm: a failed merge ends the program
        // before any time is printed.
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (code != qv::ok) {
            std::fprintf(stderr, "merge failed with %d\n", static_cast<int>(code));
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    // The rate counts base words only: 50,000 words in 0.5 s print as 100,000 words/s, however
    // many words the legs have.
    std::printf("%zu words, %d runs: median %.3f s, %.0f words/s\n", count, runs, median,
                static_cast<double>(count) / median);
    return 0;
}
