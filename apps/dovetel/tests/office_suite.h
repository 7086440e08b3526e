#ifndef DOVETEL_APPS_DOVETEL_TESTS_OFFICE_SUITE_H
#define DOVETEL_APPS_DOVETEL_TESTS_OFFICE_SUITE_H

// One headless start of the office suite opens many merged results.

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dovetel_test {

// Why results are not opened in the office suite here, or "" when they are.
// The sanitizer build writes the same bytes as the normal build, whose run
// opens them. Under CI (CI=true) a missing office suite is a failure of the
// calling test, not a reason to skip: CI has to open the results.
inline std::string officeSkipReason() {
#if defined(__SANITIZE_ADDRESS__)
    return "results are opened in the office suite by the normal build";
#else
    if (std::system("command -v soffice > /dev/null 2>&1") == 0)
        return "";
    const std::string why = "no soffice: scripts/install-deps.sh office installs it";
    const char* const ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0)
        ADD_FAILURE() << why << " (CI=true: the results must be opened)";
    return why;
#endif
}

// Converts the files of the folder into its folder "opened" to the format
// (a file extension, with a filter after a colon) in one start of the
// office suite; the status of that start, its output in "office.log".
inline int convertInOffice(const boost::filesystem::path& folder, const std::vector<std::string>& files,
                           const std::string& format) {
    std::string list;
    for (const std::string& file : files)
        list += " '" + file + "'";
    const std::string convert = "cd '" + folder.string() + "' && HOME='" + (folder / "office").string() +
                                "' timeout 900 soffice --headless --convert-to " + format + " --outdir opened" +
                                list + " > office.log 2>&1";
    return std::system(convert.c_str());
}

} // namespace dovetel_test

#endif
