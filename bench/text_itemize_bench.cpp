// Throughput of cutting text into word items: a 5 MB passage, either as
// many short paragraphs (as documents have them) or as one paragraph.
// Run: build/bench/text_itemize_bench (bytes_per_second is the figure).

#include "core/error/qverror.h"
#include "orvek/text/grammar_part.h"
#include "orvek/text/text_itemized_passage.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_passage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const std::size_t totalBytes = 5 * 1024 * 1024;

// Appends whole words and separators until the size is reached, so no word or UTF-8 sequence is
// cut. The text may run over by up to 10 bytes: a 9-byte word and a 2-byte separator added at one
// byte short.
std::string sentenceText(std::mt19937& random, std::size_t bytes) {
    static const char* const words[] = {"the", "merge", "of", "two", "edited", "documents", "keeps", "every",
                                        "change", "r\xC3\xA9sum\xC3\xA9", "na\xC3\xAFve", "clause", "section",
                                        "2024", "and", "paragraph", "with", "its", "styles"};
    static const char* const separators[] = {" ", " ", " ", " ", ", ", "; ", ". ", " (", ") "};
    std::string text;
    while (text.size() < bytes) {
        text += words[random() % (sizeof words / sizeof *words)];
        text += separators[random() % (sizeof separators / sizeof *separators)];
    }
    return text;
}

// A paragraphBytes of 400 gives roughly 13,000 paragraphs, and totalBytes gives exactly one. It
// must not be 0, or empty paragraphs would be added without end.
orvek::TextPassageSPtr makePassage(std::size_t paragraphBytes) {
    std::mt19937 random(7);
    orvek::TextPassagePartial::Builder builder;
    std::size_t made = 0;
    while (made < totalBytes) {
        orvek::TextParagraphPartial::Builder paragraph;
        paragraph.set_text(sentenceText(random, std::min(paragraphBytes, totalBytes - made)));
        paragraph.set_locale(i18n::UnderscoreLocale("en_US"));
        // Adds the real length, overrun included, not the length asked for.
        made += paragraph.build().text().size();
        builder.mutable_paragraphs()->push_back(paragraph.finalize());
    }
    return builder.finalize();
}

void itemizePassage(benchmark::State& state) {
    const orvek::TextPassageSPtr passage = makePassage(static_cast<std::size_t>(state.range(0)));
    // Summed from the finished passage, because it can be slightly larger than totalBytes and the
    // reported rate must rest on the bytes really cut.
    std::size_t bytes = 0;
    for (const auto& paragraph : passage->paragraphs())
        bytes += paragraph->text().size();
    std::size_t items = 0;
    for (auto _ : state) {
        orvek::TextItemizedPassageSPtr itemized;
        if (qv::isError(passage->itemize(orvek::EGrammarPart::word(), itemized))) {
            state.SkipWithError("itemize failed");
            // SkipWithError() only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        items = itemized->items().size();
        benchmark::DoNotOptimize(itemized);
        // Releasing the items is not part of cutting.
        state.PauseTiming();
        itemized.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["items"] = static_cast<double>(items);
    state.counters["paragraphs"] = static_cast<double>(passage->paragraphs().size());
}

// The two arguments are the paragraph sizes: 400 bytes for many short paragraphs, and the whole 5
// MB for a single one.
BENCHMARK(itemizePassage)->Name("itemize_5MB/paragraph_bytes")->Arg(400)->Arg(totalBytes)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
