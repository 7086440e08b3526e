/*
 * Checks the conversion from dash to underscore names and that both locale types keep and compare
 * their text exactly.
 */
#include "core/i18n/locale_name.h"

#include <gtest/gtest.h>

namespace locale_name_test {

TEST(LocaleNameTest, UnderscoreForm) {
    // The rows cover several dashes, a trailing dash, no dash and an empty name; letter case must
    // stay as given.
    struct Row { const char* dash; const char* underscore; } rows[] = {
        {"en-US", "en_US"}, {"zh-Hant-TW", "zh_Hant_TW"}, {"", ""}, {"EN", "EN"}, {"de-de-", "de_de_"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dash);
        EXPECT_EQ(row.underscore, i18n::underscoreLocale(i18n::DashLocale(row.dash)).name());
    }
}

TEST(LocaleNameTest, ValuesKeepTheirText) {
    EXPECT_EQ("", i18n::DashLocale().name());
    EXPECT_EQ("", i18n::UnderscoreLocale().name());
    EXPECT_EQ("en_us", i18n::DashLocale("en_us").name()) << "no check of the form";

    i18n::UnderscoreLocale locale;
    locale = i18n::UnderscoreLocale("EN");
    EXPECT_EQ(i18n::UnderscoreLocale("EN"), locale);
    // Comparison is case-sensitive: "en" differs from "EN".
    EXPECT_NE(i18n::UnderscoreLocale("en"), locale);
    EXPECT_EQ(i18n::DashLocale("en-US"), i18n::DashLocale("en-US"));
    EXPECT_NE(i18n::DashLocale("en-US"), i18n::DashLocale("en-GB"));
}

} // namespace locale_name_test
