#ifndef DOVETEL_ORVEK_OBJECT_DICTIONARY_H
#define DOVETEL_ORVEK_OBJECT_DICTIONARY_H

// The keyed container: entries matched by key across the versions and
// merged entry by entry (the dictionary merge). A missing version is
// replaced by an empty dictionary of the same kind, descriptor and metadata.

#include "orvek/object/dictionary-partial.h"

namespace orvek {

class Dictionary : public DictionaryPartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    // The leg always takes leg 1's place, an empty dictionary leg 2's.
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    // An empty dictionary takes the base's place.
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    // This dictionary takes the place of its own source; empty ones the others.
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

protected:
    friend class DictionaryPartial;
    friend class DictionaryPartial::Builder;

    Dictionary() = default;
    Dictionary(const Dictionary&) = default;

private:
    // No entries, with this dictionary's descriptor, metadata and kind.
    ObjectSPtr emptyCounterpart() const;
};

} // namespace orvek

#endif
