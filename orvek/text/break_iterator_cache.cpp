#include "orvek/text/break_iterator_cache.h"

#include "core/error/qverror.h"
#include "core/i18n/locale_name.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/text/grammar_part.h"

#include <boost/thread/tss.hpp>
#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <memory>
#include <string>
#include <vector>

namespace orvek {

namespace {

struct Entry {
    std::int64_t part;
    std::string locale;
    std::unique_ptr<icu::BreakIterator> iterator;
};

// A document uses few languages; past this many the oldest iterator goes.
const std::size_t maxEntries = 16;

struct ThreadCache {
    std::vector<Entry> entries;
    std::size_t created = 0;
};

// Held by the thread library, which deletes it when its thread ends: a
// thread_local with a destructor registers that destructor on first use,
// which aborts the process when memory is short. Never destroyed itself:
// threads may end after static destruction began.
ThreadCache& threadCache() {
    static boost::thread_specific_ptr<ThreadCache>* const caches = new boost::thread_specific_ptr<ThreadCache>();
    ThreadCache* cache = caches->get();
    if (!cache) {
        auto made = std::make_unique<ThreadCache>();
        caches->reset(made.get());
        cache = made.release();
    }
    return *cache;
}

// An iterator holds the text it walks: a task run by a waiting thread gets
// its own cache, not the iterators the thread may be using.
[[maybe_unused]] const bool gCachePerTask = tpool::registerTaskLocalVariable<ThreadCache, &threadCache>();

icu::BreakIterator* createIterator(const EGrammarPart& part, const icu::Locale& locale, UErrorCode& status) {
    if (part == EGrammarPart::word())
        return icu::BreakIterator::createWordInstance(locale, status);
    if (part == EGrammarPart::sentence())
        return icu::BreakIterator::createSentenceInstance(locale, status);
    return icu::BreakIterator::createCharacterInstance(locale, status);
}

} // namespace

qv::ECode BreakIteratorCache::acquire(const i18n::UnderscoreLocale& locale, const EGrammarPart& part,
                                      icu::BreakIterator*& iterator) {
    if (part != EGrammarPart::character() && part != EGrammarPart::word() && part != EGrammarPart::sentence())
        return QV_FAIL(qv::impossible, "not supported grammar part");

    ThreadCache& cache = threadCache();
    for (const Entry& entry : cache.entries) {
        if (entry.part == part.value() && entry.locale == locale.name()) {
            iterator = entry.iterator.get();
            return qv::ok;
        }
    }

    // The whole name as the language argument: ICU parses the underscore
    // form itself, and an empty name is the root locale.
    const icu::Locale icuLocale(locale.name().c_str(), nullptr, nullptr, nullptr);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(createIterator(part, icuLocale, status));
    if (U_FAILURE(status) || !created) {
        const std::string message =
            qv::withDetails("can't create break iterator", {{"status", std::to_string(status)}});
        return QV_FAIL(qv::unexpected, message.c_str());
    }
    ++cache.created;
    if (cache.entries.size() >= maxEntries)
        cache.entries.erase(cache.entries.begin());
    cache.entries.push_back(Entry{part.value(), locale.name(), std::move(created)});
    iterator = cache.entries.back().iterator.get();
    return qv::ok;
}

std::size_t BreakIteratorCache::createdOnThisThread() { return threadCache().created; }

} // namespace orvek
