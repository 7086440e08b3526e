/*
 * Builds a block of bytes and hands it out as a shared pointer. The factory and set_bytes both
 * write through mutable_bytes, which marks the field as set.
 */
#include "core/primitive/data/data.h"

#include <boost/make_shared.hpp>

#include <cassert>
#include <utility>

namespace primitive {

Data::Builder::Builder() : object_(boost::make_shared<Data>()) {}

Data::Builder::Builder(Data* object) : object_(object) {}

Data::Builder::~Builder() = default;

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
    // The old buffer goes with the temporary, while clear() would usually keep its capacity.
    std::string().swap(object_->bytes_);
    return *this;
}

DataSPtr Data::Builder::finalize() {
    DataSPtr result;
    // The swap leaves object_ null, so later changes trip the asserts.
    result.swap(object_);
    return result;
}

DataSPtr DataFactory::create(std::string bytes) {
    Data::Builder builder;
    builder.set_bytes(std::move(bytes));
    return builder.finalize();
}

} // namespace primitive
