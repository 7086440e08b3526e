#ifndef DOVETEL_ORVEK_TEXT_GRAMMAR_PART_H
#define DOVETEL_ORVEK_TEXT_GRAMMAR_PART_H

#include "orvek/object/partial_support.h"

namespace orvek {

// The unit by which text is cut into items; 0 names none.
class EGrammarPart {
    ORVEK_ENUM_VALUE(EGrammarPart)
public:
    // User-perceived characters.
    static constexpr EGrammarPart character() { return EGrammarPart(1); }
    // Words, with the spaces and punctuation between them as pieces of their own.
    static constexpr EGrammarPart word() { return EGrammarPart(2); }
    static constexpr EGrammarPart sentence() { return EGrammarPart(3); }
};

} // namespace orvek

#endif
