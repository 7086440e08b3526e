// The end-to-end tests' check for the office suite: a missing one skips the
// opening of results, except under CI, where it fails the test.

#include "apps/dovetel/tests/office_suite.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace office_suite_test {

// Sets an environment variable for the scope, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* const old = std::getenv(name);
        had_ = old != nullptr;
        old_ = old ? old : "";
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_;
    std::string old_;
};

TEST(OfficeSuiteTest, MissingOfficeSuiteSkipsExceptUnderCi) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build never opens results";
#else
    const ScopedVariable path("PATH", "/nonexistent");
    {
        const ScopedVariable ci("CI", "true");
        EXPECT_NONFATAL_FAILURE(dovetel_test::officeSkipReason(), "no soffice");
    }
    for (const char* value : {"", "false"}) {
        SCOPED_TRACE(value);
        const ScopedVariable ci("CI", value);
        EXPECT_EQ("no soffice: scripts/install-deps.sh office installs it", dovetel_test::officeSkipReason());
    }
#endif
}

} // namespace office_suite_test
