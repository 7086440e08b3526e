#ifndef DOVETEL_DOCX_PART_ANNOTATION_PART_MIXIN_H
#define DOVETEL_DOCX_PART_ANNOTATION_PART_MIXIN_H

// Annotations of word-processing content that the merge does not keep:
// bookmarks, comment anchors, permission ranges and proofing marks.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"

#include <cstddef>

namespace docx {

class AnnotationPartMixin {
public:
    struct xns {
        static constexpr const char* w = "w";
    };
    struct xelem {
        static constexpr const char* bookmarkEnd = "bookmarkEnd";
        static constexpr const char* bookmarkStart = "bookmarkStart";
        static constexpr const char* commentRangeEnd = "commentRangeEnd";
        static constexpr const char* commentRangeStart = "commentRangeStart";
        static constexpr const char* commentReference = "commentReference";
        static constexpr const char* permEnd = "permEnd";
        static constexpr const char* permStart = "permStart";
        static constexpr const char* proofErr = "proofErr";
    };

    // Each removes its w elements below the root with their subtrees; the
    // runs that held them stay. removed, when given, counts the elements
    // removed. Always qv::ok.
    [[nodiscard]] static qv::ECode cleanUpBookmarks(xmlNode* root, std::size_t* removed = nullptr);
    [[nodiscard]] static qv::ECode cleanUpCommentRange(xmlNode* root, std::size_t* removed = nullptr);
    [[nodiscard]] static qv::ECode cleanUpPerm(xmlNode* root, std::size_t* removed = nullptr);
    [[nodiscard]] static qv::ECode cleanUpProofErr(xmlNode* root, std::size_t* removed = nullptr);

    // What the first three remove, by the w namespace of the root.
    enum class EUnkept { none, bookmark, commentRange, perm };
    static EUnkept unkeptKind(const xmlNode* node, const xmlNs* w);
    // What the first three count of an element of that kind and its
    // subtree, run one after the other: the element when it is a bookmark
    // or a permission range, and, in a comment anchor or a permission
    // range, each bookmark not inside another.
    static std::size_t unkeptCount(xmlNode* node, EUnkept kind, const xmlNs* w);
};

} // namespace docx

#endif
