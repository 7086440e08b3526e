#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_NUMBER_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_NUMBER_H

// A signed 64-bit number merged by its rule instead of by identity: never a
// conflict. The rules saturate instead of overflowing.

#include "orvek/object/smarts/smart_number-partial.h"

namespace orvek {

class SmartNumber : public SmartNumberPartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

protected:
    friend class SmartNumberPartial;
    friend class SmartNumberPartial::Builder;

    SmartNumber() = default;
    SmartNumber(const SmartNumber&) = default;
};

} // namespace orvek

#endif
