#ifndef DOVETEL_ORVEK_DOCUMENT_I_METADATA_PROVIDER_H
#define DOVETEL_ORVEK_DOCUMENT_I_METADATA_PROVIDER_H

// Gives the metadata of one source, or of both legs, to format code.

#include "core/error/qverror.h"
#include "orvek/object/object-partial.h"
#include "orvek/results/merge_source.h"

namespace orvek {

class IMetadataProvider {
public:
    virtual ~IMetadataProvider() = default;

    [[nodiscard]] virtual qv::ECode obtainMetadata(const EMergeSource&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
};

typedef boost::shared_ptr<IMetadataProvider> IMetadataProviderSPtr;

} // namespace orvek

#endif
