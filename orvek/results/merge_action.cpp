/*
 * Looks up an action's short name by using its value as a table index.
 */
#include "orvek/results/merge_action.h"

namespace orvek {

const char* EMergeAction::shortName() const {
    // The order must follow the enum values: removed() is 3 and finds the fourth entry.
    static const char* const names[] = {"", "no", "added", "removed", "submerge"};
    const std::int64_t count = sizeof(names) / sizeof(names[0]);
    return value() >= 0 && value() < count ? names[value()] : "";
}

} // namespace orvek
