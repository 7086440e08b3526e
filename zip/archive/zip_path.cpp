/*
 * Gives zip paths their behaviour by passing '/' to the general path code, and builds them through
 * a builder that owns the path until finalize hands it over. The factory takes the same route.
 */
#include "zip/archive/zip_path.h"

#include <utility>

namespace zip {

bool ZipPathPartial::isEqual(const ZipPathSPtr& other) const { return other && isEqual(*other); }

bool ZipPath::isChild(const std::string& directory) const {
    return primitive::Path::isChild(delimiter(), directory);
}

primitive::FileExtensionSPtr ZipPath::extension(IsolateExtensionPolicy policy) const {
    return primitive::Path::extension(delimiter(), policy);
}

ZipPathPartial::Builder::Builder() : Builder(new ZipPath) {}

// The base gets the pointer as Borrowed while object_ owns it, so a builder dropped before
// finalize deletes the path exactly once.
ZipPathPartial::Builder::Builder(ZipPath* object)
    : primitive::PathPartial::Builder(object, Borrowed()), object_(object) {}

ZipPathPartial::Builder::~Builder() = default;

ZipPathPartial::Builder& ZipPathPartial::Builder::set_value(std::string value) {
    primitive::PathPartial::Builder::set_value(std::move(value));
    return *this;
}

ZipPathSPtr ZipPathPartial::Builder::finalize() {
    release();
    return ZipPathSPtr(object_.release());
}

ZipPathSPtr ZipPathFactory::create(std::string text) {
    ZipPathPartial::Builder builder;
    builder.set_value(std::move(text));
    return builder.finalize();
}

} // namespace zip
