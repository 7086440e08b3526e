#ifndef DOVETEL_DOCX_PART_NUMBERING_PART_MIXIN_H
#define DOVETEL_DOCX_PART_NUMBERING_PART_MIXIN_H

// Numbering references of word-processing content rewritten through the
// remap index of the merged numbering part, and the ids of numbering-change
// marks dropped before a merge and written anew after it.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"
#include "docx/object/numbering.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>

namespace docx {

// The local name of a numbering reference: "numId".
extern const char* const numberingElems;

class NumberingPartMixin {
public:
    struct xns {
        static constexpr const char* w = "w";
    };
    struct xattr {
        static constexpr const char* id = "id";
        static constexpr const char* numId = "numId";
        static constexpr const char* val = "val";
    };
    struct xelem {
        static constexpr const char* numberingChange = "numberingChange";
    };
    struct hasher {
        std::size_t operator()(const NumberingId& id) const { return static_cast<std::size_t>(id.value()); }
    };
    // Input id to merged id.
    typedef std::unordered_map<NumberingId, NumberingId, hasher> RemapIndex;

    // What a reference to an id the index lacks does.
    enum class EDangling {
        // Left as it is, with a Warning in the log.
        keep,
        // qv::notFound "old numbering id was not found in the remap index".
        fail,
    };

    // Ids that need no entry in the index: 0, "no numbering".
    static const std::set<NumberingId>& defaultNumIds();

    // Removes the w:id of every w:numberingChange.
    [[nodiscard]] static qv::ECode scrubNumberingChangeIds(xmlNode* root);
    // The same for one element, with w looked up at the root.
    static void scrubNumberingChangeId(xmlNode* node, const xmlNs* w);
    // Numbers the w:numberingChange marks 1, 2, 3, ... in document order.
    [[nodiscard]] static qv::ECode regenerateNumberingChangeIds(xmlNode* root);
    // Rewrites the w:val of every numId element through the index. A value
    // that is no signed 64-bit decimal number gives qv::invalidDataFormat.
    [[nodiscard]] static qv::ECode updateNumberingIds(const RemapIndex& remap, xmlNode* root,
                                                      EDangling dangling = EDangling::keep);
    // The namespace updateNumberingIds writes in, looked up at the root; null
    // when there is none and so nothing to rewrite.
    static xmlNs* referenceNamespace(xmlNode* root);
    // A numId element, whatever its namespace.
    static bool isNumberingReference(const xmlNode* node);
    // updateNumberingIds for one numId element, w being the root's referenceNamespace.
    [[nodiscard]] static qv::ECode updateNumberingId(const RemapIndex& remap, xmlNode* node, xmlNs* w,
                                                     EDangling dangling = EDangling::keep);
    // The decimal text of the id. Always qv::ok.
    [[nodiscard]] static qv::ECode getNumberingIdAttributeValue(const NumberingId& id, std::string& text);
};

// The remap index of a numbering handler, as the story parts hold it.
typedef boost::shared_ptr<const NumberingPartMixin::RemapIndex> NumberingRemapSPtr;

} // namespace docx

#endif
