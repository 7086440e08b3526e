/*
 * Builds file extensions, compares them and keeps one shared nil. The factory runs a builder from
 * start to finalize, and writes go through mutable_value, which sets the has-bit along with the
 * text.
 */
#include "core/primitive/system/file_extension.h"

#include "core/primitive/system/file_extension_private.h"

#include <cassert>
#include <utility>

namespace primitive {

namespace detail {

const FileExtensionSPtr& nilExtension() {
    // Built on the first call, so static initialisers in other source files can use it before
    // FileExtension::nil itself is set.
    static const FileExtensionSPtr theNil = FileExtensionFactory::create(std::string());
    return theNil;
}

} // namespace detail

const FileExtensionSPtr FileExtension::nil = detail::nilExtension();

bool FileExtensionPartial::isEqual(const FileExtensionSPtr& other) const {
    return other && isEqual(*other);
}

bool FileExtensionPartial::lessThan(const FileExtensionSPtr& a, const FileExtensionSPtr& b) {
    assert(a && b && "lessThan needs two extensions");
    // The operands are swapped: with a ".xml" and b ".txt" the result is true, so ".xml" comes
    // first. Equal texts give false both ways, as ordered containers require.
    return b->value_ < a->value_;
}

FileExtensionPartial::Builder::Builder() : object_(new FileExtension) {}

FileExtensionPartial::Builder::Builder(FileExtension* object) : object_(object) {}

FileExtensionPartial::Builder::~Builder() = default;

FileExtensionPartial::Builder& FileExtensionPartial::Builder::set_value(std::string value) {
    *mutable_value() = std::move(value);
    return *this;
}

std::string* FileExtensionPartial::Builder::mutable_value() {
    assert(object_ && "builder already finalized");
    object_->hasBits_ |= bitmask_value;
    return &object_->value_;
}

FileExtensionPartial::Builder& FileExtensionPartial::Builder::clear_value() {
    assert(object_ && "builder already finalized");
    object_->hasBits_ &= ~bitmask_value;
    object_->value_.clear();
    return *this;
}

FileExtensionSPtr FileExtensionPartial::Builder::finalize() {
    // Ownership passes to the shared pointer; a second call returns null.
    return FileExtensionSPtr(object_.release());
}

FileExtensionSPtr FileExtensionFactory::create(std::string value) {
    FileExtensionPartial::Builder builder;
    builder.set_value(std::move(value));
    return builder.finalize();
}

} // namespace primitive
