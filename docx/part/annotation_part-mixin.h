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
};

} // namespace docx

#endif
