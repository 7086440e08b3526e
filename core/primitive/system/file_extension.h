#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_FILE_EXTENSION_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_FILE_EXTENSION_H

// A file extension with its leading dot (".xml"); the empty text is nil.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace primitive {

class FileExtension;
typedef boost::shared_ptr<FileExtension> FileExtensionSPtr;

class FileExtensionPartial {
public:
    class Builder;

    static const std::uint32_t bitmask_value = 0x1u;

    const std::string& value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

    // Byte-wise equality of the texts; a null other is never equal.
    bool isEqual(const FileExtensionPartial& other) const { return value_ == other.value_; }
    bool isEqual(const FileExtensionSPtr& other) const;

    // Ordering predicate: true when b's text sorts byte-wise before a's, so
    // ordered containers keyed with it run from the greatest text down.
    static bool lessThan(const FileExtensionSPtr& a, const FileExtensionSPtr& b);

protected:
    std::uint32_t hasBits_ = 0;
    std::string value_;
};

class FileExtension : public FileExtensionPartial {
public:
    bool isNil() const { return value_.empty(); }

    // The shared empty extension.
    static const FileExtensionSPtr nil;
};

class FileExtensionPartial::Builder {
public:
    // Starts on a new extension with no field set.
    Builder();
    // Starts on the given extension and owns it; null gives an empty builder.
    explicit Builder(FileExtension* object);
    // Deletes an object that was never handed out.
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_value(std::string value);
    std::string* mutable_value();
    Builder& clear_value();

    // Hands the object out and leaves the builder empty.
    FileExtensionSPtr finalize();

private:
    std::unique_ptr<FileExtension> object_;
};

class FileExtensionFactory {
public:
    // An extension holding the text unchanged.
    static FileExtensionSPtr create(std::string value);
};

} // namespace primitive

#endif
