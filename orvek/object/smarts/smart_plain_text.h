/*
 * Adds the four merge operations to the field layer, which holds the data they work on. The class
 * has no fields of its own, and its constructors are protected, so other code gets its objects
 * from the builder.
 */
#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_PLAIN_TEXT_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_PLAIN_TEXT_H

// A text merged by its rule instead of by identity: never a conflict.

#include "orvek/object/smarts/smart_plain_text-partial.h"

namespace orvek {

class SmartPlainText : public SmartPlainTextPartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

protected:
    // The field layer and its builder create objects of this class, which the protected
    // constructors would otherwise forbid.
    friend class SmartPlainTextPartial;
    friend class SmartPlainTextPartial::Builder;

    SmartPlainText() = default;
    SmartPlainText(const SmartPlainText&) = default;
};

} // namespace orvek

#endif
