#ifndef DOVETEL_DOCX_PART_TESTS_HANDLER_TEST_SUPPORT_H
#define DOVETEL_DOCX_PART_TESTS_HANDLER_TEST_SUPPORT_H

// Shared by the tests of the word-processing part handlers: part texts in
// the main namespace, a handler's part merged three ways, and readers of
// the merged text.

#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"

#include <libxml/tree.h>

#include <string>

namespace docxtest {

// A part whose root `root` (prefix w) holds `children`; r, w14, mc, pic
// and v are declared too.
std::string wordPart(const std::string& root, const std::string& children);

// Merges three versions of the part with the handler `Handler`, made from
// the document alone or from (document, null relationships) by `make`.
template <class Handler, class Make>
ooxmltest::PartMerge mergeWith(const std::string& path, const std::string& contentType,
                               const std::string (&texts)[3], Make make,
                               const orvek::TimeMergeAgencySPtr& agency = orvek::TimeMergeAgencySPtr()) {
    return ooxmltest::mergePart(
        path, contentType, texts, [make](const orvek::DocumentSPtr& document) { return make(document); },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<Handler&>(handler).explain(part, out);
        },
        agency);
}

// The root's element children of the merged text, as local names joined
// by blanks; with `attribute`, each name is followed by "=" and the value
// of that w: attribute when the child has it.
std::string childNames(const std::string& text, const char* attribute = nullptr);
// The same for the children of one element.
std::string childNamesOf(const xmlNode* parent, const char* attribute = nullptr);
// The first element in document order whose w:`attribute` is `value`, in
// the parsed text; null when none.
xmlNode* findByAttribute(const xml::XmlDocSPtr& doc, const char* attribute, const std::string& value);

} // namespace docxtest

#endif
