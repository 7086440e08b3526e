#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_PATH_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_PATH_H

// A path as text with delimiter-based operations. The delimiter is an
// argument, so the same operations serve archive entry names and local paths.

#include "core/primitive/system/file_extension.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace primitive {

inline constexpr char gDot[] = ".";
inline constexpr char gDotDot[] = "..";

// Tells the delimiter character.
class IsDelimiter {
public:
    explicit IsDelimiter(char delimiter) : delimiter_(delimiter) {}
    bool operator()(char c) const { return c == delimiter_; }

private:
    char delimiter_;
};

class Path;
typedef boost::shared_ptr<Path> PathSPtr;

class PathPartial {
public:
    class Builder;

    static const std::uint32_t bitmask_value = 0x1u;

    const std::string& value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

protected:
    std::uint32_t hasBits_ = 0;
    std::string value_;
};

class Path : public PathPartial {
public:
    // Whether a dot that begins a file name begins an extension.
    enum IsolateExtensionPolicy : std::int32_t {
        notFromLeadingDot = 0,
        fromLeadingDot = 1, // ".rels" is its own extension
    };

    // The text after the last delimiter; the whole text when there is none.
    std::string name(char delimiter) const;
    // The text before the last delimiter; empty when there is none.
    std::string directory(char delimiter) const;
    // Like directory, but a trailing delimiter is skipped first.
    std::string parentDirectory(char delimiter) const;

    // The lower-cased extension of the last component, or FileExtension::nil.
    FileExtensionSPtr extension(char delimiter, IsolateExtensionPolicy policy) const;
    // The name without its extension.
    std::string baseName(char delimiter, IsolateExtensionPolicy policy) const;

    // The run of digits and '_' that ends the base name; may be empty.
    std::string getFilenameIndex(char delimiter, IsolateExtensionPolicy policy) const;
    // The path with the trailing digits of the base name replaced by index.
    std::string replaceFilenameIndex(char delimiter, IsolateExtensionPolicy policy,
                                     const std::string& index) const;
    std::string replaceFilenameIndex(char delimiter, IsolateExtensionPolicy policy,
                                     std::uint64_t index) const;
    // The path with '_' and the number appended to the base name.
    std::string appendFilenameIndex(char delimiter, IsolateExtensionPolicy policy,
                                    std::uint64_t index) const;

    // The text with "." and ".." components resolved; unchanged when there
    // is nothing to resolve. ".." never climbs above the root of an absolute path.
    std::string evaluateRelativeDotNotation(char delimiter) const;

    // True when the path names an entry directly inside directory, which is
    // given with its trailing delimiter.
    bool isChild(char delimiter, const std::string& directory) const;

    // The components between delimiters, empty ones included.
    void split(char delimiter, std::vector<std::string>& components) const;
};

class PathPartial::Builder {
public:
    // Starts on a new path with no field set.
    Builder();
    // Starts on the given path and owns it; null gives an empty builder.
    explicit Builder(Path* object);
    // Deletes an object that was never handed out.
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_value(std::string value);
    std::string* mutable_value();
    Builder& clear_value();

    // Hands the object out and leaves the builder empty.
    PathSPtr finalize();

protected:
    // For builders of derived path types: they own their object and hand it
    // out themselves; this base only reaches the fields of this level.
    struct Borrowed {};
    Builder(PathPartial* fields, Borrowed);
    // Forgets a borrowed object once the derived builder has handed it out.
    void release() { fields_ = nullptr; }

private:
    // The object being built: owned_ or a derived builder's.
    PathPartial* fields_;
    std::unique_ptr<Path> owned_;
};

} // namespace primitive

#endif
