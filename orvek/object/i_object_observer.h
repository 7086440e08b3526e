#ifndef DOVETEL_ORVEK_OBJECT_I_OBJECT_OBSERVER_H
#define DOVETEL_ORVEK_OBJECT_I_OBJECT_OBSERVER_H

// Told through an object's own notifier that the merged result that
// replaces the object is prepared.

#include "core/error/qverror.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class IObjectObserver {
public:
    virtual ~IObjectObserver() = default;

    // qv::discontinue by default: an observer that does not override it is not asked again.
    [[nodiscard]] virtual qv::ECode onPrepared(const ObjectSPtr& merged) {
        (void)merged;
        return QV_FAIL(qv::discontinue, nullptr);
    }
};

} // namespace orvek

#endif
