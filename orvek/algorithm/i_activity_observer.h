#ifndef DOVETEL_ORVEK_ALGORITHM_I_ACTIVITY_OBSERVER_H
#define DOVETEL_ORVEK_ALGORITHM_I_ACTIVITY_OBSERVER_H

// Notices of conflicts that the merges kept side by side in their results.
// qv::discontinue by default.

#include "core/error/qverror.h"
#include "orvek/object/object-partial.h"

#include <cstddef>
#include <vector>

namespace orvek {

class Blob;
class TextItem;
typedef boost::shared_ptr<Blob> BlobSPtr;
typedef boost::shared_ptr<TextItem> TextItemSPtr;

struct EActivityEvent {
    enum Value : int {
        blobConflict = 0,
        textItemConflict = 1,
        textStyleConflict = 2,
    };
};

class IActivityObserver {
public:
    virtual ~IActivityObserver() = default;

    // A run of conflicting items of a merged list, bounded by two indices.
    [[nodiscard]] virtual qv::ECode onBlobConflict(std::size_t, std::size_t, const std::vector<BlobSPtr>&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onTextItemConflict(std::size_t, std::size_t, const std::vector<TextItemSPtr>&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onTextStyleConflict(std::size_t) { return QV_FAIL(qv::discontinue, nullptr); }
};

typedef boost::shared_ptr<IActivityObserver> IActivityObserverSPtr;

} // namespace orvek

#endif
