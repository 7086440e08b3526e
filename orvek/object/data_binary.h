#ifndef DOVETEL_ORVEK_OBJECT_DATA_BINARY_H
#define DOVETEL_ORVEK_OBJECT_DATA_BINARY_H

// A binary holding its bytes in memory; always built with its data set.

#include "orvek/object/data_binary-partial.h"

namespace orvek {

class DataBinary : public DataBinaryPartial {
public:
    // The data field; takes no lock and ignores the cache.
    [[nodiscard]] qv::ECode obtainData(primitive::DataSPtr& data) const override;
    // As Binary's, but the bytes of both are at hand: compared in place,
    // without tasks on the engine pool.
    [[nodiscard]] qv::ECode isEqual(const BlobSPtr& other, bool& equal) const override;
    // Writes the raw bytes and nothing else.
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;

protected:
    friend class DataBinaryPartial;
    friend class DataBinaryPartial::Builder;

    DataBinary() = default;
    DataBinary(const DataBinary&) = default;
};

} // namespace orvek

#endif
