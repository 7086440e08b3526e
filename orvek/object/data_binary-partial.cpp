#include "orvek/object/data_binary-partial.h"

#include "orvek/object/data_binary.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(DataBinaryPartial, DataBinary, "orvek.object.DataBinary")
ORVEK_BUILDER_DEFINITIONS(DataBinaryPartial, DataBinary, BinaryPartial)

DataBinaryPartial::Builder::Builder() : BinaryPartial::Builder(new DataBinary()) {}

DataBinaryPartial::Builder& DataBinaryPartial::Builder::set_data(const primitive::DataSPtr& value) {
    DataBinaryPartial* fields = static_cast<DataBinary*>(object_);
    fields->data_ = value;
    fields->hasBits_ |= bitmask_data;
    return *this;
}

DataBinaryPartial::Builder& DataBinaryPartial::Builder::clear_data() {
    DataBinaryPartial* fields = static_cast<DataBinary*>(object_);
    fields->data_.reset();
    fields->hasBits_ &= ~bitmask_data;
    return *this;
}

[[maybe_unused]] bool g_init_DataBinary =
    ObjectFactory::registerCloneFunction(DataBinaryPartial::staticInprocId(), &DataBinaryPartial::clone) &&
    ObjectFactory::registerRelationship(BinaryPartial::staticInprocId(), DataBinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), DataBinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), DataBinaryPartial::staticInprocId());

} // namespace orvek
