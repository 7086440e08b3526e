#ifndef DOVETEL_ORVEK_TEXT_BREAK_ITERATOR_CACHE_H
#define DOVETEL_ORVEK_TEXT_BREAK_ITERATOR_CACHE_H

// ICU break iterators kept per thread, per locale and grammar part: making
// one loads and compiles rules, far dearer than cutting a short paragraph.
// ICU iterators are not thread-safe, so a thread never shares its own.

#include "core/error/object/error.h"

#include <unicode/uversion.h>

#include <cstddef>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace i18n {
class UnderscoreLocale;
} // namespace i18n

namespace orvek {

class EGrammarPart;

class BreakIteratorCache {
public:
    // The calling thread's iterator for the locale and part, made on first
    // use. The iterator stays owned by the cache and is valid until the next
    // call on this thread. qv::impossible for an unknown part; qv::unexpected when ICU cannot make
    // the iterator.
    [[nodiscard]] static qv::ECode acquire(const i18n::UnderscoreLocale& locale, const EGrammarPart& part,
                                           icu::BreakIterator*& iterator);

    // How many iterators this thread has made so far.
    static std::size_t createdOnThisThread();
};

} // namespace orvek

#endif
