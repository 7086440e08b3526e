#ifndef DOVETEL_APPS_DOVETEL_TESTS_CORPUS_MERGE_SUPPORT_H
#define DOVETEL_APPS_DOVETEL_TESTS_CORPUS_MERGE_SUPPORT_H

// Shared by the end-to-end merges of corpus documents: packages read and
// written as entries ("/name" to bytes).

#include "apps/dovetel/tests/office_suite.h"
#include "apps/dovetel/tests/program_test.h"
#include "open_xml/document/tests/test_package.h"
#include "zip/archive/tests/archive_fixture.h"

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

} // namespace dovetel_test

#endif
