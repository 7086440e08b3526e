#ifndef DOVETEL_ORVEK_OBJECT_SET_H
#define DOVETEL_ORVEK_OBJECT_SET_H

// The unordered container: items identified by content and joined by the
// set merge as its kind says. Also the split of a list-valued text into one
// item per entry, and the join back.

#include "orvek/object/set-partial.h"

#include <string>

namespace orvek {

class Set : public SetPartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

    // Splits a list-valued text into one DataBinary per item, with the given
    // descriptor. A list of double-quoted items, separated by a comma or a
    // semicolon (white space around it allowed) or by white space alone,
    // gives the texts between the quotes. Any other text is a list separated
    // by commas or semicolons: each item starts after the white space that
    // follows a separator and runs to the next separator or line end, and is
    // never empty. Linear in the length of the text; an empty text gives no
    // items. Always qv::ok.
    [[nodiscard]] static qv::ECode splitArbitraryList(const std::string& text, const DescriptorSPtr& descriptor,
                                                      std::vector<BlobSPtr>& out);
    // The bytes of the items (binaries) joined by ", ", the separator written
    // only after something was written. Fails only for an empty item (qv::null),
    // one that is not a binary (qv::mismatch) or one whose bytes cannot be had.
    [[nodiscard]] static qv::ECode joinAsCSV(const std::vector<BlobSPtr>& values, std::string& out);

protected:
    friend class SetPartial;
    friend class SetPartial::Builder;

    Set() = default;
    Set(const Set&) = default;
};

} // namespace orvek

#endif
