#ifndef DOVETEL_OPEN_XML_PART_PARAGRAPH_PART_MIXIN_H
#define DOVETEL_OPEN_XML_PART_PARAGRAPH_PART_MIXIN_H

// Joining of adjacent runs that differ in nothing but their text, for any
// run vocabulary of the shape run, optional run properties, text (w:r,
// w:rPr, w:t and a:r, a:rPr, a:t): the caller passes the declaration of
// the vocabulary's namespace.

#include "core/error/object/error.h"
#include "core/xml/primitive/element_name.h"

namespace ooxml {

class ParagraphPartMixin {
public:
    struct xelem {
        static const xml::ElementName r;
        static const xml::ElementName rPr;
        static const xml::ElementName t;
    };

    // A run bound to exactly this (non-null) declaration that holds a text element, or
    // run properties followed by a text element, and nothing else (no other
    // element, text or comment between them); false for a null node.
    static bool isSimpleTextRun(xmlNs* ns, xmlNode* node);

    // Joins every run below root with its next sibling while both are simple
    // text runs with equal attributes and equal (or no) run properties;
    // xml:space follows the joined text. qv::systemError when the library cannot
    // append a text (runs joined before stay joined).
    [[nodiscard]] static qv::ECode combineRuns(xmlNs* ns, xmlNode* root);
};

} // namespace ooxml

#endif
