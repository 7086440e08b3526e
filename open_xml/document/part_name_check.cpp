/*
 * Checks the part names of a package entry by entry and stops at the first bad one. A name first
 * passes a check of its segments and percent escapes, then goes lower-cased into a set that lives
 * for the whole call, so a clash is reported under the later of the two entries.
 */
#include "open_xml/document/part_name_check.h"

#include "core/error/qverror.h"

#include <unordered_set>

namespace ooxml {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The reason a name is refused; null for a sound name. The name starts with '/'.
const char* fault(const std::string& name) {
    std::size_t start = 1;
    // The bound is inclusive to catch the empty segment after a final slash: for "/a/" start
    // reaches 3, the size, and the name is refused, as is "/" alone.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (end == start)
            return "empty segment";
        if (name[end - 1] == '.')
            return "segment ending in a dot";
        start = end + 1;
    }
    // Adding to i, not subtracting from the unsigned size, keeps the bound right for names shorter
    // than two characters.
    for (std::size_t i = 0; i + 2 < name.size(); ++i) {
        if (name[i] != '%')
            continue;
        const char high = name[i + 1];
        const char low = lower(name[i + 2]);
        if ((high == '2' && low == 'f') || (high == '5' && low == 'c'))
            return "percent-encoded delimiter";
    }
    return nullptr;
}

qv::ECode refuse(const std::string& name, const char* reason) {
    const std::string message = qv::withDetails("invalid part name", {{"name", name}, {"reason", reason}});
    return QV_FAIL(qv::invalidDataFormat, message.c_str());
}

} // namespace

qv::ECode checkPartNames(const std::vector<zip::ZipArchiveReader::Files>& files) {
    std::unordered_set<std::string> folded;
    for (const zip::ZipArchiveReader::Files& file : files) {
        const std::string& name = file.path->value();
        if (const char* reason = fault(name))
            return refuse(name, reason);
        std::string key(name);
        for (char& c : key)
            c = lower(c);
        if (!folded.insert(key).second)
            return refuse(name, "equal to another name but for case");
    }
    return qv::ok;
}

} // namespace ooxml
