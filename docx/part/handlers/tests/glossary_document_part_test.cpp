// The glossary document merged building block by building block.

#include "docx/part/handlers/glossary_document_part.h"

#include "docx/configuration/docx_document_context.h"
#include "docx/part/handlers/tests/handler_test_support.h"

#include <boost/make_shared.hpp>

namespace glossary_document_part_test {

using docx::GlossaryDocumentPart;

// The name in docPartPr is what blocks are matched by, and the text in the body is what the tests
// change. Both are inserted unescaped.
std::string block(const std::string& name, const std::string& text) {
    return "<w:docPart><w:docPartPr><w:name w:val='" + name + "'/></w:docPartPr><w:docPartBody><w:p><w:r><w:t>" +
           text + "</w:t></w:r></w:p></w:docPartBody></w:docPart>";
}

// Takes the blocks as base, leg 1, leg 2 and puts each string under a single w:docParts.
ooxmltest::PartMerge mergeGlossary(const std::string (&blocks)[3]) {
    const std::string texts[3] = {docxtest::wordPart("glossaryDocument", "<w:docParts>" + blocks[0] + "</w:docParts>"),
                                  docxtest::wordPart("glossaryDocument", "<w:docParts>" + blocks[1] + "</w:docParts>"),
                                  docxtest::wordPart("glossaryDocument", "<w:docParts>" + blocks[2] + "</w:docParts>")};
    return docxtest::mergeWith<GlossaryDocumentPart>(
        "/word/glossary/document.xml", GlossaryDocumentPart::theContentType->value(), texts,
        [](const orvek::DocumentSPtr& d) {
            // Each handler gets a new context with no options set, so the handlers of one merge
            // share no context.
            return boost::make_shared<GlossaryDocumentPart>(d, boost::make_shared<docx::DocxDocumentContext>(),
                                                            ooxml::RelationshipPartSPtr());
        });
}

// Leg 1 turns A's text from "one" into "uno" and leg 2 turns B's from "two" into "dos". No block
// is changed twice, so both edits must come through without a conflict.
TEST(GlossaryDocumentPartTest, BlocksMergeByName) {
    const std::string base = block("A", "one") + block("B", "two");
    const ooxmltest::PartMerge merge =
        mergeGlossary({base, block("A", "uno") + block("B", "two"), block("A", "one") + block("B", "dos")});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    // A single docParts under the root shows that the legs' blocks were joined in one container
    // and not written as several.
    EXPECT_EQ("docParts", docxtest::childNames(merge.text));
    EXPECT_NE(std::string::npos, merge.text.find("uno")) << merge.text;
    EXPECT_NE(std::string::npos, merge.text.find("dos")) << merge.text;
}

// Both legs change A, to "uno" and to "eins". Block texts are not merged any deeper here, so the
// block as a whole is in conflict.
TEST(GlossaryDocumentPartTest, ABlockChangedByBothLegsIsRefused) {
    const ooxmltest::PartMerge merge =
        mergeGlossary({block("A", "one"), block("A", "uno"), block("A", "eins")});
    // The engine reports the refused block as an unresolved conflict.
    EXPECT_EQ(qv::notFound, merge.code) << merge.report;
    // The message names the kind of item refused, which ties the general notFound code to the
    // building block.
    EXPECT_NE(std::string::npos, merge.report.find("docx word glossary - docPart item")) << merge.report;
}

} // namespace glossary_document_part_test
