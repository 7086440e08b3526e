#ifndef DOVETEL_ORVEK_OBJECT_OBJECT_H
#define DOVETEL_ORVEK_OBJECT_OBJECT_H

// The root of every merge object: built once through a builder, shared
// through ObjectSPtr and never changed afterwards. Each type that can be
// merged overrides the four merge operations with calls into its merge
// algorithm; the root answers qv::notImplemented to all of them.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"
#include "orvek/system/task_future.h"

#include <iosfwd>
#include <vector>

namespace orvek {

class Object : public ObjectPartial {
public:
    ~Object() override;

    // Called on the base version of an object that all three inputs have.
    [[nodiscard]] virtual qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                              const ObjectSPtr& leg2, ObjectSPtr& result);
    // Called on the base version; `leg` is the one leg that has the object.
    [[nodiscard]] virtual qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                              ObjectSPtr& result);
    // Called on leg 1's version of an object both legs added; `other` is leg 2's.
    [[nodiscard]] virtual qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                               ObjectSPtr& result);
    // Called on the only version of an object.
    [[nodiscard]] virtual qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result);
    // A debug text of the object.
    [[nodiscard]] virtual qv::ECode dump(std::ostream& out) const;

    // Merges whichever versions exist; none: qv::ok with an empty result.
    [[nodiscard]] static qv::ECode merge3Objects(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                                 const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                                 ObjectSPtr& result);

    // The merge operations as tasks of the engine pool. The task keeps this
    // object, the subject and the versions alive; it writes `result`, which
    // the caller keeps alive and reads only once the future is ready.
    TaskFuture async_merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                               const ObjectSPtr& leg2, ObjectSPtr& result);
    TaskFuture async_merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result);
    TaskFuture async_mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                ObjectSPtr& result);
    TaskFuture async_mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result);

    // Makes `observer` this object's one observer, held weakly (qv::alreadyExists when it
    // already is, qv::tooMany while another one lives). Subscribe before the object
    // is handed to merges: this is not locked.
    [[nodiscard]] qv::ECode subscribe(const IObjectObserverSPtr& observer);
    // Tells the observer, if any, that `merged` is the prepared result.
    [[nodiscard]] qv::ECode notifyPrepared(const ObjectSPtr& merged) const;

    // The first non-null object carrying this very descriptor object.
    static std::vector<ObjectSPtr>::const_iterator findDesc(const std::vector<ObjectSPtr>& objects,
                                                            const DescriptorSPtr& descriptor);

protected:
    friend class ObjectPartial;
    friend class ObjectPartial::Builder;

    Object();
    // Clones share the observer notifier.
    Object(const Object& other);
    Object& operator=(const Object& other);
};

} // namespace orvek

#endif
