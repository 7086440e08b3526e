#include "zip/object/zip_binary-partial.h"

#include "orvek/object/object_factory.h"
#include "zip/object/zip_binary.h"

namespace zip {

ORVEK_PARTIAL_DEFINITIONS(ZipBinaryPartial, ZipBinary, "zip.object.ZipBinary")
ORVEK_BUILDER_DEFINITIONS(ZipBinaryPartial, ZipBinary, orvek::BinaryPartial)

ZipBinaryPartial::Builder::Builder() : orvek::BinaryPartial::Builder(new ZipBinary()) {}

ZipBinaryPartial::Builder& ZipBinaryPartial::Builder::set_path(const ZipPathSPtr& value) {
    ZipBinaryPartial* fields = static_cast<ZipBinary*>(object_);
    fields->path_ = value;
    fields->hasBits_ |= bitmask_path;
    return *this;
}

ZipBinaryPartial::Builder& ZipBinaryPartial::Builder::clear_path() {
    ZipBinaryPartial* fields = static_cast<ZipBinary*>(object_);
    fields->path_.reset();
    fields->hasBits_ &= ~bitmask_path;
    return *this;
}

[[maybe_unused]] bool g_init_ZipBinary =
    orvek::ObjectFactory::registerCloneFunction(ZipBinaryPartial::staticInprocId(), &ZipBinaryPartial::clone) &&
    orvek::ObjectFactory::registerRelationship(orvek::BinaryPartial::staticInprocId(),
                                               ZipBinaryPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BlobPartial::staticInprocId(),
                                               ZipBinaryPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::ObjectPartial::staticInprocId(),
                                               ZipBinaryPartial::staticInprocId());

} // namespace zip
