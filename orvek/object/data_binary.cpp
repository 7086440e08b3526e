#include "orvek/object/data_binary.h"

#include "core/error/qverror.h"

#include <ostream>

namespace orvek {

qv::ECode DataBinary::obtainData(primitive::DataSPtr& data) const {
    data = this->data();
    return qv::ok;
}

qv::ECode DataBinary::dump(std::ostream& out) const {
    if (data())
        out << data()->bytes();
    return qv::ok;
}

} // namespace orvek
