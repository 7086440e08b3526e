/*
 * Looks up a merge source's text in a table indexed by raw value, so table order must follow the
 * constants.
 */
#include "orvek/results/merge_source.h"

namespace orvek {

const char* EMergeSource::shortName() const {
    static const char* const names[] = {"", "all", "leg1", "leg2", "legs", "multiple"};
    const std::int64_t count = sizeof(names) / sizeof(names[0]);
    return value() >= 0 && value() < count ? names[value()] : "";
}

} // namespace orvek
