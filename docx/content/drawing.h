#ifndef DOVETEL_DOCX_CONTENT_DRAWING_H
#define DOVETEL_DOCX_CONTENT_DRAWING_H

// Ids and index numbers of drawings (wp:docPr): blanked before the merge,
// given afresh from the document context's drawing counter after packing.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class Drawing {
public:
    struct xns {
        static constexpr const char* wp = "wp";
    };
    struct xelem {
        static constexpr const char* docPr = "docPr";
    };
    struct xattr {
        static constexpr const char* id = "id";
        static constexpr const char* name = "name";
    };

    // Every wp:docPr gets an empty id and its name loses its index number.
    [[nodiscard]] static qv::ECode scrubDocPrId(xmlNode* root);
    // The same for one element, when it is a docPr in wp (looked up at the root).
    static void scrubDocPr(xmlNode* node, const xmlNs* wp);
    // Every wp:docPr gets the next drawing number n as id and, when named,
    // the name followed by n.
    [[nodiscard]] static qv::ECode regenerateDocPrId(xmlNode* root, const DocxDocumentContextSPtr& context);
    // The largest decimal id of a wp:docPr of the part, or 0.
    static std::int64_t highestDocPrId(xmlNode* root);
    // The namespace of wp looked up at the root; null when there is none.
    static xmlNs* docPrNamespace(xmlNode* root);
    // One element's part of highestDocPrId: a docPr's id raises highest;
    // wp is the root's docPrNamespace.
    static void raiseToHighestDocPrId(xmlNode* node, const xmlNs* wp, std::int64_t& highest);

    // The name without white space around it and without trailing digits.
    static std::string removeTrailingIndexNumber(const std::string& name);
    // The name, a blank when it is not empty, and the number.
    static std::string appendTrailingIndexNumber(const std::string& name, std::int64_t number);
};

} // namespace docx

#endif
