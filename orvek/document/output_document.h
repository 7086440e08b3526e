#ifndef DOVETEL_ORVEK_DOCUMENT_OUTPUT_DOCUMENT_H
#define DOVETEL_ORVEK_DOCUMENT_OUTPUT_DOCUMENT_H

// The merge result in the form in which it can be stored.

#include "core/error/object/error.h"
#include "core/primitive/system/local_path.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

namespace orvek {

class OutputDocument : public boost::enable_shared_from_this<OutputDocument> {
public:
    virtual ~OutputDocument() = default;

    [[nodiscard]] virtual qv::ECode save(const primitive::LocalPathSPtr& path) = 0;
};

typedef boost::shared_ptr<OutputDocument> OutputDocumentSPtr;

} // namespace orvek

#endif
