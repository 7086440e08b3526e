#ifndef DOVETEL_CORE_I18N_LOCALE_NAME_H
#define DOVETEL_CORE_I18N_LOCALE_NAME_H

// Locale names: documents use the dash form ("en-US"), break iterators the
// underscore form ("en_US"). Both hold their text unchanged.

#include <string>
#include <utility>

namespace i18n {

class DashLocale {
public:
    DashLocale() = default;
    explicit DashLocale(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

inline bool operator==(const DashLocale& a, const DashLocale& b) { return a.name() == b.name(); }
inline bool operator!=(const DashLocale& a, const DashLocale& b) { return !(a == b); }

class UnderscoreLocale {
public:
    UnderscoreLocale() = default;
    explicit UnderscoreLocale(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

inline bool operator==(const UnderscoreLocale& a, const UnderscoreLocale& b) { return a.name() == b.name(); }
inline bool operator!=(const UnderscoreLocale& a, const UnderscoreLocale& b) { return !(a == b); }

// The same name with every '-' replaced by '_'.
UnderscoreLocale underscoreLocale(const DashLocale& locale);

} // namespace i18n

#endif
