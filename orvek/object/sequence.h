#ifndef DOVETEL_ORVEK_OBJECT_SEQUENCE_H
#define DOVETEL_ORVEK_OBJECT_SEQUENCE_H

// The ordered container: blobs whose order matters, merged three ways by
// diffing each leg against the base. Every merge case ends in the
// three-way sequence merge, with an empty copy of this sequence standing in
// for each missing version.

#include "orvek/object/sequence-partial.h"

namespace orvek {

class Sequence : public SequencePartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    // The leg takes leg 1's place; leg 2 is an empty copy, so it deleted every item.
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    // An empty copy of this leg-1 sequence takes the base's place.
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    // This sequence takes the place of its own source, empty copies the
    // others (all three for a source that is no input).
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

    // A clone without items and without range manager (its ranges would name
    // items the copy does not hold); everything else is kept, the dynamic
    // type included.
    SequenceSPtr emptyCopy() const;

protected:
    friend class SequencePartial;
    friend class SequencePartial::Builder;

    Sequence() = default;
    Sequence(const Sequence&) = default;
};

} // namespace orvek

#endif
