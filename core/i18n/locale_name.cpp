/*
 * Turns a locale name's dash form into its underscore form, leaving other characters alone.
 */
#include "core/i18n/locale_name.h"

#include <algorithm>

namespace i18n {

UnderscoreLocale underscoreLocale(const DashLocale& locale) {
    std::string name = locale.name();
    std::replace(name.begin(), name.end(), '-', '_');
    return UnderscoreLocale(std::move(name));
}

} // namespace i18n
