/*
 * Treats paths purely as text and never asks the file system. The name operations build on each
 * other: baseName cuts off what extension finds, and the index functions work on that base name,
 * so the same delimiter and policy must go through the whole chain. These operations return new
 * strings and leave the path unchanged. The builder writes through one pointer, keeps the presence
 * bit in step with the value, and gives up its access in finalize.
 */
#include "core/primitive/system/path.h"

#include "core/primitive/system/file_extension_private.h"

#include <cassert>
#include <utility>

namespace primitive {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Independent of the locale; bytes outside ASCII, such as those of UTF-8 text, pass through
// unchanged.
char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value up to and including its last delimiter; empty when there is none.
std::string folderPrefix(const std::string& value, char delimiter) {
    const std::string::size_type pos = value.rfind(delimiter);
    return pos == std::string::npos ? std::string() : value.substr(0, pos + 1);
}

} // namespace

std::string Path::name(char delimiter) const {
    const std::string::size_type pos = value_.rfind(delimiter);
    return pos == std::string::npos ? value_ : value_.substr(pos + 1);
}

std::string Path::directory(char delimiter) const {
    const std::string::size_type pos = value_.rfind(delimiter);
    // A name right under the root also gives an empty text, so "/a" and "a" are not told apart
    // here.
    return pos == std::string::npos ? std::string() : value_.substr(0, pos);
}

std::string Path::parentDirectory(char delimiter) const {
    std::string::size_type end = value_.size();
    // Only one trailing delimiter is skipped: "a/b/" gives "a", where directory gives "a/b".
    if (end > 0 && value_[end - 1] == delimiter)
        --end;
    if (end == 0)
        return std::string();
    const std::string::size_type pos = value_.rfind(delimiter, end - 1);
    return pos == std::string::npos ? std::string() : value_.substr(0, pos);
}

FileExtensionSPtr Path::extension(char delimiter, IsolateExtensionPolicy policy) const {
    const std::string& v = value_;
    const std::string::size_type size = v.size();
    // ".." and a path ending in a ".." component have no extension.
    if (v == gDotDot || (size >= 3 && v[size - 3] == delimiter && v[size - 2] == '.' && v[size - 1] == '.'))
        return detail::nilExtension();

    // The last dot counts, so "a.tar.gz" yields ".gz".
    const std::string::size_type dot = v.rfind('.');
    if (dot == std::string::npos)
        return detail::nilExtension();
    const std::string::size_type last = v.rfind(delimiter);
    if (last != std::string::npos && last > dot)
        return detail::nilExtension(); // the dot is in a folder name

    const std::string::size_type nameStart = last == std::string::npos ? 0 : last + 1;
    // With fromLeadingDot, ".rels" is all extension and its base name is empty; with
    // notFromLeadingDot it is all base name.
    if (dot == nameStart) {
        if (policy == notFromLeadingDot)
            return detail::nilExtension();
        if (policy == fromLeadingDot && dot == size - 1)
            return detail::nilExtension(); // the name is "."
    }

    std::string text = v.substr(dot);
    // Lower-casing keeps the length, which baseName relies on when it cuts the extension off by
    // size.
    for (char& c : text)
        c = toLowerAscii(c);
    return FileExtensionFactory::create(std::move(text));
}

std::string Path::baseName(char delimiter, IsolateExtensionPolicy policy) const {
    std::string result = name(delimiter);
    // The extension always lies inside the name.
    result.resize(result.size() - extension(delimiter, policy)->value().size());
    return result;
}

std::string Path::getFilenameIndex(char delimiter, IsolateExtensionPolicy policy) const {
    const std::string base = baseName(delimiter, policy);
    std::string::size_type start = base.size();
    // The '_' belongs to the run here, so "slide_12" gives "_12"; a name made only of such
    // characters is returned whole.
    while (start > 0 && (isDigit(base[start - 1]) || base[start - 1] == '_'))
        --start;
    return base.substr(start);
}

std::string Path::replaceFilenameIndex(char delimiter, IsolateExtensionPolicy policy,
                                       const std::string& index) const {
    std::string base = baseName(delimiter, policy);
    std::string::size_type end = base.size();
    // Only digits go, not the '_' before them: "a/slide_12.xml" with index "7" becomes
    // "a/slide_7.xml".
    while (end > 0 && isDigit(base[end - 1]))
        --end;
    base.resize(end);
    // The folder keeps its delimiter, also the leading one of a root-level name.
    return folderPrefix(value_, delimiter) + base + index + extension(delimiter, policy)->value();
}

std::string Path::replaceFilenameIndex(char delimiter, IsolateExtensionPolicy policy,
                                       std::uint64_t index) const {
    // The number is written without padding, so "img007" with 8 becomes "img8".
    return replaceFilenameIndex(delimiter, policy, std::to_string(index));
}

// A base name without an index simply gains one: "slide.xml" with 3 becomes "slide_3.xml".
std::string Path::appendFilenameIndex(char delimiter, IsolateExtensionPolicy policy,
                                      std::uint64_t index) const {
    // The index keeps any "_" before the digits, so slide_12 becomes slide__12_3.
    return replaceFilenameIndex(delimiter, policy,
                                getFilenameIndex(delimiter, policy) + '_' + std::to_string(index));
}

std::string Path::evaluateRelativeDotNotation(char delimiter) const {
    if (value_.empty())
        return value_;

    std::vector<std::string> components;
    split(delimiter, components);

    // An absolute path starts with an empty component: the root, which stays.
    const bool absolute = value_[0] == delimiter;
    // Used as a stack: for "a/./b/../c" it holds a, then a and b, loses b at "..", and ends as
    // "a/c".
    std::vector<std::string> kept;
    bool removed = false;
    for (std::size_t i = absolute ? 1 : 0; i < components.size(); ++i) {
        std::string& component = components[i];
        if (component == gDot) {
            removed = true;
        } else if (component == gDotDot && !kept.empty() && kept.back() != gDotDot) {
            // A kept ".." is never cancelled by the next one, so the relative "../../a" stays as
            // it is.
            kept.pop_back();
            removed = true;
        } else if (component == gDotDot && kept.empty() && absolute) {
            removed = true; // nothing above the root
        } else {
            // Empty components are kept as well, so a trailing delimiter survives: "a/./b/"
            // becomes "a/b/".
            kept.push_back(std::move(component));
        }
    }
    if (!removed)
        return value_;

    std::string result;
    if (absolute)
        result += delimiter;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += delimiter;
        result += kept[i];
    }
    return result;
}

bool Path::isChild(char delimiter, const std::string& directory) const {
    const std::string::size_type last = value_.rfind(delimiter);
    // A path that ends in the delimiter has no entry name after it and is nobody's child.
    if (last == std::string::npos || last + 1 == value_.size())
        return false;
    // The prefix up to the last delimiter must equal directory exactly: "a/b" is a child of "a/",
    // but "a/b/c" is not.
    return directory.size() == last + 1 && value_.compare(0, last + 1, directory) == 0;
}

void Path::split(char delimiter, std::vector<std::string>& components) const {
    // Earlier content is discarded. There is one component more than there are delimiters: "/a/"
    // gives "", "a" and "", and an empty text gives one empty component.
    components.clear();
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type pos = value_.find(delimiter, start);
        if (pos == std::string::npos) {
            components.push_back(value_.substr(start));
            return;
        }
        components.push_back(value_.substr(start, pos - start));
        start = pos + 1;
    }
}

PathPartial::Builder::Builder() : Builder(new Path) {}

PathPartial::Builder::Builder(Path* object) : fields_(object), owned_(object) {}

// owned_ stays null, so this base never deletes the object of the derived builder.
PathPartial::Builder::Builder(PathPartial* fields, Borrowed) : fields_(fields) {}

PathPartial::Builder::~Builder() = default;

PathPartial::Builder& PathPartial::Builder::set_value(std::string value) {
    *mutable_value() = std::move(value);
    return *this;
}

std::string* PathPartial::Builder::mutable_value() {
    assert(fields_ && "builder already finalized");
    // The bit is set as soon as the pointer is handed out, so the value counts as present even if
    // the caller writes nothing.
    fields_->hasBits_ |= bitmask_value;
    return &fields_->value_;
}

PathPartial::Builder& PathPartial::Builder::clear_value() {
    assert(fields_ && "builder already finalized");
    fields_->hasBits_ &= ~bitmask_value;
    // The text goes together with the bit, so an absent value reads as empty.
    fields_->value_.clear();
    return *this;
}

PathSPtr PathPartial::Builder::finalize() {
    assert((owned_ || !fields_) && "a borrowed object is handed out by the derived builder");
    // Later setters then hit the assertion instead of changing a path already handed out. A second
    // finalize returns a null pointer.
    fields_ = nullptr;
    return PathSPtr(owned_.release());
}

} // namespace primitive
