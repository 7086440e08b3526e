/*
 * Serves and compares bytes that are already in memory, without locks or streaming. Equality goes
 * from cheap to costly: type and checksum, then sizes, then the bytes.
 */
#include "orvek/object/data_binary.h"

#include "core/error/qverror.h"

#include <ostream>

namespace orvek {

qv::ECode DataBinary::obtainData(primitive::DataSPtr& data) const {
    // The parameter hides the accessor of the same name, hence `this->`.
    data = this->data();
    return qv::ok;
}

qv::ECode DataBinary::isEqual(const BlobSPtr& other, bool& equal) const {
    bool sameValue = false;
    QV_TRY(Blob::isEqual(other, sameValue));
    if (!sameValue) {
        equal = false;
        return qv::ok;
    }
    // Same type, so the other one is in memory too.
    const DataBinary& that = static_cast<const DataBinary&>(*other);
    // Sizes decide only when both are set: 3 against 5 is unequal without touching the bytes.
    if (exist_size() && that.exist_size() && size() != that.size()) {
        equal = false;
        return qv::ok;
    }
    const primitive::DataSPtr& mine = data();
    const primitive::DataSPtr& theirs = that.data();
    if (!mine || !theirs)
        return QV_FAIL(qv::null, "a binary gave no bytes");
    // Two binaries sharing one data object are equal without a byte comparison.
    equal = mine == theirs || mine->bytes() == theirs->bytes();
    return qv::ok;
}

qv::ECode DataBinary::dump(std::ostream& out) const {
    if (data())
        out << data()->bytes();
    return qv::ok;
}

} // namespace orvek
