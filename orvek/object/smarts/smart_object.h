#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_OBJECT_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_OBJECT_H

// A wrapped merge object merged by its rule instead of by identity: never a
// conflict.

#include "orvek/object/smarts/smart_object-partial.h"

namespace orvek {

class SmartObject : public SmartObjectPartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

protected:
    friend class SmartObjectPartial;
    friend class SmartObjectPartial::Builder;

    SmartObject() = default;
    SmartObject(const SmartObject&) = default;
};

class SmartObjectFactory {
public:
    // A smart object with source, descriptor, type and object set; no time stamp.
    static SmartObjectSPtr create(const ObjectPartial::ESourceId& source, const DescriptorSPtr& descriptor,
                                  const SmartObjectPartial::EType& type, const ObjectSPtr& object);
};

} // namespace orvek

#endif
