#ifndef DOVETEL_ZIP_OBJECT_ZIP_PATH_H
#define DOVETEL_ZIP_OBJECT_ZIP_PATH_H

// A path inside a zip archive: '/' first, '/' between names, compared byte
// for byte. The text is kept as given; nothing is added or normalised.

#include "core/primitive/system/path.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace zip {

class ZipPath;
typedef boost::shared_ptr<ZipPath> ZipPathSPtr;

class ZipPathPartial : public primitive::Path {
public:
    class Builder;

    // Same length and same bytes; case-sensitive. A null other is never equal.
    bool isEqual(const ZipPathSPtr& other) const;
    bool isEqual(const ZipPathPartial& other) const { return value_ == other.value_; }
};

class ZipPath : public ZipPathPartial {
public:
    static char delimiter() { return '/'; }

    // The text ends with '/'.
    bool isDirectory() const { return !value_.empty() && value_.back() == delimiter(); }

    // True when this path names a file directly inside directory, whose text
    // ends with '/': /word/media/image1.png is a child of /word/media/ only.
    bool isChild(const std::string& directory) const;
    bool isChild(const ZipPath& directory) const { return isChild(directory.value()); }

    // The lower-cased extension of the last name, '.' included; nil when none.
    primitive::FileExtensionSPtr extension(IsolateExtensionPolicy policy) const;
};

class ZipPathPartial::Builder : public primitive::PathPartial::Builder {
public:
    // Starts on a new path with no field set.
    Builder();
    // Starts on the given path and owns it; null gives an empty builder.
    explicit Builder(ZipPath* object);
    // Deletes an object that was never handed out.
    ~Builder();

    // The base setter, returning this builder so that chains end here.
    Builder& set_value(std::string value);

    // Hands the object out and leaves the builder empty.
    ZipPathSPtr finalize();

private:
    std::unique_ptr<ZipPath> object_;
};

class ZipPathFactory {
public:
    // A path holding the text unchanged.
    static ZipPathSPtr create(std::string text);
};

} // namespace zip

#endif
