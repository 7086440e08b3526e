#include "core/primitive/data/data.h"

#include <cassert>
#include <utility>

namespace primitive {

Data::Builder::Builder() : object_(new Data) {}

Data::Builder::Builder(Data* object) : object_(object) {}

Data::Builder::~Builder() { delete object_; }

Data::Builder& Data::Builder::set_bytes(std::string bytes) {
    *mutable_bytes() = std::move(bytes);
    return *this;
}

std::string* Data::Builder::mutable_bytes() {
    assert(object_ && "builder already finalized");
    object_->hasBits_ |= bitmask_bytes;
    return &object_->bytes_;
}

Data::Builder& Data::Builder::clear_bytes() {
    assert(object_ && "builder already finalized");
    object_->hasBits_ &= ~bitmask_bytes;
    std::string().swap(object_->bytes_);
    return *this;
}

DataSPtr Data::Builder::finalize() {
    DataSPtr result(object_);
    object_ = nullptr;
    return result;
}

DataSPtr DataFactory::create(std::string bytes) {
    Data::Builder builder;
    builder.set_bytes(std::move(bytes));
    return builder.finalize();
}

} // namespace primitive
