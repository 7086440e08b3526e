#ifndef DOVETEL_CORE_XML_ELEMENT_LIMITS_H
#define DOVETEL_CORE_XML_ELEMENT_LIMITS_H

// How many elements the texts parsed in one run may hold: each costs some
// hundred bytes in its tree and more in every merge object made of it, up
// to a kilobyte and some microseconds for a paragraph.

#include <cstddef>
#include <string>

namespace xml {

struct ElementLimits {
    // The largest parts documents hold have some hundred thousand elements.
    static constexpr std::size_t theDefaultPart = 500000;
    // A merge of three inputs whose largest part is at the part limit still fits.
    static constexpr std::size_t theDefaultRun = 3 * theDefaultPart;

    std::size_t part = theDefaultPart; // elements of one text
    std::size_t run = theDefaultRun;   // elements of every text of the run together
    // The options that set the limits, as written on the command line; a
    // refusal names the one that would let the text through. Empty: none.
    std::string partOption;
    std::string runOption;
};

} // namespace xml

#endif
