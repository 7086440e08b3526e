/*
 * Applies the general path algorithms with '/' as the delimiter and wraps each resulting text in a
 * new path, so the operands stay unchanged. New texts run through the factory to the builder,
 * which alone writes a path's fields here. makeRelative() does its own comparison by segments.
 */
#include "open_xml/object/part_path.h"

#include <cassert>
#include <utility>
#include <vector>

namespace ooxml {

namespace {

const char theDelimiter = '/';

PartPathSPtr make(std::string text) { return PartPathFactory::create(text); }

} // namespace

// A null path hashes to 0, as does an empty text; the equality below still tells the two apart.
std::size_t PartPath::TextHasher::operator()(const PartPathSPtr& path) const {
    std::uint64_t seed = 0;
    if (path) {
        for (const char c : path->value()) {
            // Where char is signed the byte is sign-extended, so 0xc3 enters as
            // 0xffffffffffffffc3. Widening it as unsigned would change the hash of non-ASCII
            // names.
            const std::uint64_t widened = static_cast<std::uint64_t>(static_cast<std::int64_t>(c));
            seed ^= widened + 0x9e3779b9u + (seed << 6) + (seed >> 2);
        }
    }
    return static_cast<std::size_t>(seed);
}

bool PartPath::TextHasher::operator()(const PartPathSPtr& a, const PartPathSPtr& b) const {
    // Two nulls are equal, so a null key can be found again in a container.
    if (!a || !b)
        return !a && !b;
    return a->isEqual(*b);
}

bool PartPath::isAbsolute() const { return !value_.empty() && value_[0] == theDelimiter; }

PartPathSPtr PartPath::operator+(const PartPath& other) const { return make(value_ + other.value_); }

PartPathSPtr PartPath::operator+(const primitive::FileExtension& extension) const {
    return make(value_ + extension.value());
}

std::string PartPath::name() const { return Path::name(theDelimiter); }

std::string PartPath::baseName(IsolateExtensionPolicy policy) const { return Path::baseName(theDelimiter, policy); }

// The delimiter is put back after the general function has dropped it: "/word/document.xml" gives
// "/word/".
PartPathSPtr PartPath::directory() const { return make(Path::directory(theDelimiter) + theDelimiter); }

PartPathSPtr PartPath::parentDirectory() const { return make(Path::parentDirectory(theDelimiter) + theDelimiter); }

PartPathSPtr PartPath::evaluateRelativeDotNotation() const {
    return make(Path::evaluateRelativeDotNotation(theDelimiter));
}

// Drops the leading segments both paths share, climbs out of the base's remaining folders, then
// goes down to the target. From "/word/charts", the path "/word/media/a.png" shares "" and "word",
// leaves one folder to climb, and becomes "../media/a.png".
PartPathSPtr PartPath::makeRelative(const PartPath& base) const {
    std::vector<std::string> target;
    std::vector<std::string> from;
    split(theDelimiter, target);
    base.split(theDelimiter, from);

    // Every segment of the base counts as a folder, except the empty one
    // after a trailing '/'.
    std::size_t folders = from.size();
    if (from.back().empty())
        --folders;
    std::size_t common = 0;
    while (common < folders && common < target.size() && target[common] == from[common])
        ++common;

    std::string text;
    bool first = true;
    auto append = [&](const std::string& segment) {
        // A flag is used because a segment may be empty: against an empty base, "/word" is
        // appended as "" and "word", and a test for empty text would lose the leading '/'.
        if (!first)
            text += theDelimiter;
        text += segment;
        first = false;
    };
    for (std::size_t i = common; i < folders; ++i)
        append(primitive::gDotDot);
    for (std::size_t i = common; i < target.size(); ++i)
        append(target[i]);
    return make(std::move(text));
}

PartPathSPtr PartPath::appendFilenameIndex(IsolateExtensionPolicy policy, std::uint64_t n) const {
    return make(Path::appendFilenameIndex(theDelimiter, policy, n));
}

PartPathSPtr PartPath::replaceFilenameIndex(IsolateExtensionPolicy policy, std::uint64_t n) const {
    return make(Path::replaceFilenameIndex(theDelimiter, policy, n));
}

PartPathPartial::Builder::Builder() : object_(new PartPath) {}

PartPathPartial::Builder::Builder(const zip::ZipPath& from) : Builder() {
    // A source without a value leaves this path's value bit unset too, instead of marking an empty
    // text as set.
    if (from.exist_value())
        set_value(from.value());
}

PartPathPartial::Builder::~Builder() = default;

PartPathPartial::Builder& PartPathPartial::Builder::set_value(std::string value) {
    assert(object_ && "builder already finalized");
    object_->value_ = std::move(value);
    // The bit records that a value was given, even an empty one.
    object_->hasBits_ |= bitmask_value;
    return *this;
}

PartPathSPtr PartPathPartial::Builder::finalize() {
    assert(object_ && "a builder builds one path");
    // Ownership moves to the shared pointer and object_ becomes null, which is what the asserts
    // detect if the builder is used again.
    return PartPathSPtr(object_.release());
}

PartPathSPtr PartPathFactory::create(const std::string& text) {
    PartPathPartial::Builder builder;
    builder.set_value(text);
    return builder.finalize();
}

} // namespace ooxml
