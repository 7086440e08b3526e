#include "orvek/algorithm/range_manager.h"

namespace orvek {

qv::ECode RangeManager::addRange(unsigned long first, unsigned long last) {
    // A run of one item, or a reversed one, is never folded.
    if (last <= first)
        return qv::ok;
    ranges_.add(Range(first, last));
    return qv::ok;
}

} // namespace orvek
