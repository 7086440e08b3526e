#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_DATE_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_DATE_H

// A point in time merged by its rule instead of by identity: never a
// conflict. A special time (not-a-date-time, an infinity) stands for a
// missing date and never wins over a real one.

#include "orvek/object/smarts/smart_date-partial.h"

namespace orvek {

class SmartDate : public SmartDatePartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

protected:
    friend class SmartDatePartial;
    friend class SmartDatePartial::Builder;

    SmartDate() = default;
    SmartDate(const SmartDate&) = default;
};

class SmartDateFactory {
public:
    // A smart date with exactly these four fields set.
    static SmartDateSPtr create(const ObjectPartial::ESourceId& source, const DescriptorSPtr& descriptor,
                                const SmartDatePartial::EType& type, const boost::posix_time::ptime& value);
};

} // namespace orvek

#endif
