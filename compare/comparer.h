#ifndef DOVETEL_COMPARE_COMPARER_H
#define DOVETEL_COMPARE_COMPARER_H

// Compares two renderings line by line and, inside a run of changed lines
// that both removes and adds, code point by code point; a run whose change
// is small enough is reported piece by piece, any other as whole lines.

#include "compare/formatter/i_formatter.h"
#include "core/error/object/error.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace comp {

class Comparer {
public:
    // holeSize: the longest unchanged stretch, in code points, that still
    // joins two changes into one. changedPercentage: the base limit of the
    // changed share of a run for it to be shown piece by piece.
    Comparer(int holeSize, int changedPercentage);

    // Writes the whole report of first (deleted side) against second
    // (inserted side) into formatter: qv::ok, or qv::unable when the line diff reached
    // its work limit or would pass the memory limit of the diffs (nothing is
    // written then).
    [[nodiscard]] qv::ECode compare(std::istream& first, std::istream& second, IFormatterSPtr& formatter);

    // Compares one changed run: qv::ok when it is written piece by piece, qv::notInterested
    // when the change is too large for that, qv::unable when the diff reached its
    // work limit or would pass the memory limit of the diffs. On failure
    // formatter holds a partial report to drop.
    [[nodiscard]] qv::ECode compare(const std::string& first, const std::string& second, IFormatterSPtr& formatter);

    // Moves the common tail of first and second to the front of tail.
    static void sharedSuffix(std::vector<std::uint32_t>& first, std::vector<std::uint32_t>& second,
                             std::vector<std::uint32_t>& tail);

private:
    std::int64_t holeSize_;
    std::int64_t changedPercentage_;
};

} // namespace comp

#endif
