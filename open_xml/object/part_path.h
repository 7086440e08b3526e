#ifndef DOVETEL_OPEN_XML_OBJECT_PART_PATH_H
#define DOVETEL_OPEN_XML_OBJECT_PART_PATH_H

// The name of a package part ("/word/document.xml"): a zip path with the
// path algebra of packages. Immutable; every operation that yields a path
// makes a new one. The text is kept as given (no case folding, no
// normalisation), and two paths are equal when their texts are.

#include "zip/archive/zip_path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ooxml {

class PartPath;
typedef boost::shared_ptr<PartPath> PartPathSPtr;

class PartPathPartial : public zip::ZipPath {
public:
    class Builder;
};

class PartPath : public PartPathPartial {
public:
    // Hash and equality of maps and sets keyed by part paths: the text's
    // bytes, hashed with the character-range formula of boost::hash_range
    // (seed ^= c + 0x9e3779b9 + (seed << 6) + (seed >> 2)).
    struct TextHasher {
        std::size_t operator()(const PartPathSPtr& path) const;
        bool operator()(const PartPathSPtr& a, const PartPathSPtr& b) const;
    };
    typedef TextHasher hasher;

    // The text starts with '/'.
    bool isAbsolute() const;

    // The two texts joined; no delimiter is inserted.
    PartPathSPtr operator+(const PartPath& other) const;
    // The text followed by the extension's text (which has its dot).
    PartPathSPtr operator+(const primitive::FileExtension& extension) const;

    // The text after the last '/'; all of it when there is none.
    std::string name() const;
    // name() less its extension.
    std::string baseName(IsolateExtensionPolicy policy) const;
    // The text up to the last '/', with that '/'; "/" when there is none.
    PartPathSPtr directory() const;
    // Like directory(), but a trailing '/' is skipped first.
    PartPathSPtr parentDirectory() const;
    // "." and ".." segments resolved; unchanged when there are none.
    PartPathSPtr evaluateRelativeDotNotation() const;
    // This path as seen from the folder of base (base's last segment is a
    // folder unless base ends in '/'); empty for the base itself.
    PartPathSPtr makeRelative(const PartPath& base) const;
    // "_" and n appended to the base name: image1.png, 2 -> image1_2.png.
    PartPathSPtr appendFilenameIndex(IsolateExtensionPolicy policy, std::uint64_t n) const;
    // The trailing digits of the base name replaced by n: slide3.xml, 7 -> slide7.xml.
    PartPathSPtr replaceFilenameIndex(IsolateExtensionPolicy policy, std::uint64_t n) const;
};

class PartPathPartial::Builder {
public:
    // Starts on a new path with an empty text.
    Builder();
    // Starts on a new path holding the zip path's text.
    explicit Builder(const zip::ZipPath& from);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_value(std::string value);

    // Hands the path out and leaves the builder empty.
    PartPathSPtr finalize();

private:
    std::unique_ptr<PartPath> object_;
};

class PartPathFactory {
public:
    // A new path holding the text unchanged.
    static PartPathSPtr create(const std::string& text);
};

} // namespace ooxml

#endif
