#ifndef DOVETEL_CORE_PRIMITIVE_DATA_DATA_H
#define DOVETEL_CORE_PRIMITIVE_DATA_DATA_H

// An immutable block of bytes (any bytes, zero bytes included).

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace primitive {

class Data;
typedef boost::shared_ptr<Data> DataSPtr;

class Data {
public:
    class Builder;

    static const std::uint32_t bitmask_bytes = 0x1u;

    const std::string& bytes() const { return bytes_; }
    bool exist_bytes() const { return (hasBits_ & bitmask_bytes) != 0; }

private:
    std::uint32_t hasBits_ = 0;
    std::string bytes_;
};

class Data::Builder {
public:
    // Starts on a new block with no field set.
    Builder();
    // Starts on the given block and owns it; null gives an empty builder.
    explicit Builder(Data* object);
    // Deletes an object that was never handed out.
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_bytes(std::string bytes);
    // The byte string to fill in place.
    std::string* mutable_bytes();
    Builder& clear_bytes();

    // Hands the object out and leaves the builder empty.
    DataSPtr finalize();

private:
    // Made with its reference count, in one allocation.
    DataSPtr object_;
};

class DataFactory {
public:
    // A block holding the bytes; an rvalue is moved, not copied.
    static DataSPtr create(std::string bytes);
};

} // namespace primitive

#endif
