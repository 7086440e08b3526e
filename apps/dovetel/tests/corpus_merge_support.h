#ifndef DOVETEL_APPS_DOVETEL_TESTS_CORPUS_MERGE_SUPPORT_H
#define DOVETEL_APPS_DOVETEL_TESTS_CORPUS_MERGE_SUPPORT_H

// Shared by the end-to-end merges of corpus documents: packages read and
// written as entries ("/name" to bytes), and one headless start of the
// office suite that converts many results.

#include "apps/dovetel/tests/program_test.h"
#include "open_xml/document/tests/test_package.h"
#include "zip/archive/tests/archive_fixture.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace dovetel_test {

typedef std::map<std::string, std::string> Entries;

// Stored entries make other archive bytes of the same package.
inline void writePackage(const Entries& entries, const fs::path& path, bool stored = false) {
    std::vector<ziptest::CraftedEntry> crafted;
    for (const auto& entry : entries) {
        ziptest::CraftedEntry item;
        item.name = entry.first.substr(1);
        item.content = entry.second;
        item.stored = stored;
        crafted.push_back(item);
    }
    ziptest::writeCrafted(path.string(), crafted);
}

inline Entries readPackage(const fs::path& path) {
    const auto entries = packagetest::readEntries(path.string());
    return Entries(entries.begin(), entries.end());
}

inline bool officeInstalled() { return std::system("command -v soffice > /dev/null 2>&1") == 0; }

// Converts the files of the folder into its folder "opened" to the format
// (a file extension, with a filter after a colon) in one start of the
// office suite; the status of that start, its output in "office.log".
inline int convertInOffice(const fs::path& folder, const std::vector<std::string>& files, const std::string& format) {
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
