// The marks of the merge's own changes: their shapes, attributes and the
// order in which they take their ids.

#include "docx/configuration/docx_document_context.h"
#include "docx/part/revision_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "orvek/results/merge_action.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace revision_marks_test {

using docxtest::Body;

const std::string theAuthor = "Ann R1";
const std::string theDate = "2012-03-04T05:06:07";

// The attributes of a mark with that id.
std::string A(const std::string& id) {
    // The markup is compared as text, so the order id, author, date is part of what the tests
    // expect.
    return " w:id=\"" + id + "\" w:author=\"" + theAuthor + "\" w:date=\"" + theDate + "\"";
}

// The offset is the number before the first id: "0" makes the first mark 1, "10" makes it 11. Each
// call returns a context with a count of its own, so the rows do not affect each other's ids.
docx::DocxDocumentContextSPtr context(const std::string& offset = "0") {
    return docxtest::docxContext({"--docx.debug.trackChangesIdOffset=" + offset});
}

// Marks the first element of the body only. The ids may be null, which the placeholder test below
// relies on.
qv::ECode mark(Body& body, const orvek::EMergeAction& action, const docx::DocxDocumentContextSPtr& ids,
               const std::string& author = theAuthor, const std::string& date = theDate) {
    return docx::RevisionPartMixin::addRevisionInfo(body.root->children, action, author, date, body.w, ids);
}

// Ids are handed out in the order the marks appear in the document. In the first row the paragraph
// mark takes 1, the w:ins around the first run 2, the snapshot inside that run 3 and the w:ins in
// the hyperlink 4. Changing the order of the walk therefore changes the expected ids even where
// the shapes stay the same.
TEST(RevisionMarksTest, BlocksTakeTheirMarksWithIdsInDocumentOrder) {
    const auto added = orvek::EMergeAction::added();
    const auto removed = orvek::EMergeAction::removed();
    // A paragraph is marked inside w:pPr/w:rPr, a table row inside w:trPr, and both are created
    // when missing and placed in schema order. Runs are wrapped where they stand, so the one in a
    // hyperlink gets its w:ins within the hyperlink. Only the first run's properties receive a
    // snapshot, and not if they already end in one.
    const struct {
        const char* name;
        orvek::EMergeAction action;
        const char* offset;
        // A content control gets two ranges, one over its opening tags and one over its closing
        // tags. An end mark repeats the id of its start and has no other attribute. In the added
        // control the first range has id 1, the paragraph inside takes 2, and so the second range
        // has id 3. Without w:sdtContent there is no place for the inner marks, and the control
        // stays as it is.
        std::string in, out;
    } rows[] = {
        {"added paragraph: mark, runs and a snapshot of the first run's properties", added, "0",
         "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:rPr>"
         "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>b</w:t></w:r></w:hyperlink></w:p>",
         "<w:p><w:pPr><w:rPr><w:ins" + A("1") + "/></w:rPr></w:pPr><w:ins" + A("2") +
             "><w:r><w:rPr><w:b/><w:rPrChange" + A("3") +
             "><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr><w:t>a</w:t></w:r></w:ins><w:hyperlink w:anchor=\"x\"><w:ins" +
             A("4") + "><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>b</w:t></w:r></w:ins></w:hyperlink></w:p>"},
        {"removed paragraph: deleted texts, each run in its own mark", removed, "10",
         "<w:p><w:r><w:t>a</w:t><w:instrText>X</w:instrText></w:r><w:r><w:t>b</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:rPr><w:del" + A("11") + "/></w:rPr></w:pPr><w:del" + A("12") +
             "><w:r><w:delText>a</w:delText><w:delInstrText>X</w:delInstrText></w:r></w:del><w:del" + A("13") +
             "><w:r><w:delText>b</w:delText></w:r></w:del></w:p>"},
        {"existing properties are put into schema order", added, "0",
         "<w:p><w:pPr><w:sectPr/><w:jc/></w:pPr></w:p>",
         "<w:p><w:pPr><w:jc/><w:rPr><w:ins" + A("1") + "/></w:rPr><w:sectPr/></w:pPr></w:p>"},
        {"a run whose properties end in a snapshot gets no second one", added, "0",
         "<w:p><w:r><w:rPr><w:i/><w:rPrChange w:id=\"9\"><w:rPr/></w:rPrChange></w:rPr><w:t>a</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:rPr><w:ins" + A("1") + "/></w:rPr></w:pPr><w:ins" + A("2") +
             "><w:r><w:rPr><w:i/><w:rPrChange w:id=\"9\"><w:rPr/></w:rPrChange></w:rPr><w:t>a</w:t></w:r></w:ins></w:p>"},
        {"removed math: control properties and math runs", removed, "0",
         "<w:p><m:oMath><m:rad><m:radPr><m:ctrlPr><w:rPr><w:b/></w:rPr></m:ctrlPr></m:radPr><m:e><m:r><m:t>x</m:t>"
         "</m:r></m:e></m:rad></m:oMath></w:p>",
         "<w:p><w:pPr><w:rPr><w:del" + A("1") + "/></w:rPr></w:pPr><m:oMath><m:rad><m:radPr><m:ctrlPr><w:del" +
             A("2") + "><w:rPr><w:b/></w:rPr></w:del></m:ctrlPr></m:radPr><m:e><w:del" + A("3") +
             "><m:r><w:delText>x</w:delText></m:r></w:del></m:e></m:rad></m:oMath></w:p>"},
        {"added table: each row's mark, then its paragraphs", added, "0",
         "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr><w:tr><w:trPr><w:jc/></w:trPr><w:tc><w:p/></w:tc></w:tr></w:tbl>",
         "<w:tbl><w:tr><w:trPr><w:ins" + A("1") + "/></w:trPr><w:tc><w:p><w:pPr><w:rPr><w:ins" + A("2") +
             "/></w:rPr></w:pPr></w:p></w:tc></w:tr><w:tr><w:trPr><w:jc/><w:ins" + A("3") +
             "/></w:trPr><w:tc><w:p><w:pPr><w:rPr><w:ins" + A("4") + "/></w:rPr></w:pPr></w:p></w:tc></w:tr></w:tbl>"},
        {"removed table row: the new row properties go first", removed, "0",
         "<w:tbl><w:tr><w:tc><w:p/></w:tc><w:tblPrEx/></w:tr></w:tbl>",
         "<w:tbl><w:tr><w:tblPrEx/><w:trPr><w:del" + A("1") + "/></w:trPr><w:tc><w:p><w:pPr><w:rPr><w:del" + A("2") +
             "/></w:rPr></w:pPr></w:p></w:tc></w:tr></w:tbl>"},
        {"added content control: custom XML ranges around its tags", added, "0",
         "<w:sdt><w:sdtPr/><w:sdtContent><w:p/></w:sdtContent></w:sdt>",
         "<w:customXmlInsRangeStart" + A("1") + "/><w:sdt><w:sdtPr/><w:sdtContent><w:customXmlInsRangeEnd w:id=\"1\"/>"
             "<w:p><w:pPr><w:rPr><w:ins" + A("2") + "/></w:rPr></w:pPr></w:p><w:customXmlInsRangeStart" + A("3") +
             "/></w:sdtContent></w:sdt><w:customXmlInsRangeEnd w:id=\"3\"/>"},
        {"removed content control", removed, "0", "<w:sdt><w:sdtContent/></w:sdt>",
         "<w:customXmlDelRangeStart" + A("1") + "/><w:sdt><w:sdtContent><w:customXmlDelRangeEnd w:id=\"1\"/>"
             "<w:customXmlDelRangeStart" + A("2") + "/></w:sdtContent></w:sdt><w:customXmlDelRangeEnd w:id=\"2\"/>"},
        {"content control without content", added, "0", "<w:sdt><w:sdtPr/></w:sdt>", "<w:sdt><w:sdtPr/></w:sdt>"},
        {"another element", added, "0", "<w:bookmarkStart/>", "<w:bookmarkStart/>"},
        {"action no", orvek::EMergeAction::no(), "0", "<w:p><w:r/></w:p>", "<w:p><w:r/></w:p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.in);
        // Elements that take no mark and the action "no" also return ok; their rows show that the
        // markup is unchanged.
        ASSERT_EQ(qv::ok, mark(body, row.action, context(row.offset))) << docxtest::takeMessages();
        EXPECT_EQ(row.out, body.inner());
    }

    // Submerge has no mark to stand for it, so it is an error rather than a silent skip like "no".
    // A null node is refused with another code.
    Body body("<w:p/>");
    EXPECT_EQ(qv::impossible, mark(body, orvek::EMergeAction::submerge(), context()));
    EXPECT_NE(std::string::npos, docxtest::takeMessages().find("unknown orvek::MergedBlob::EAction value"));
    EXPECT_EQ(qv::null, docx::RevisionPartMixin::addRevisionInfo(nullptr, orvek::EMergeAction::added(), theAuthor,
                                                                  theDate, body.w, context()));
    qv::resetError();
    // The refused action left no half-made w:pPr behind.
    EXPECT_EQ("<w:p/>", body.inner());
}

// Without a context every mark gets the same placeholder id, to be replaced later. An empty author
// is still written as an empty attribute, while an empty date leaves w:date out.
TEST(RevisionMarksTest, AuthorDateAndPlaceholderIds) {
    Body body("<w:p><w:r><w:rPr><w:b/></w:rPr></w:r></w:p>");
    ASSERT_EQ(qv::ok, mark(body, orvek::EMergeAction::added(), docx::DocxDocumentContextSPtr(), "", ""));
    const std::string placeholder = " w:id=\"_NEED_ID_\" w:author=\"\"";
    EXPECT_EQ("<w:p><w:pPr><w:rPr><w:ins" + placeholder + "/></w:rPr></w:pPr><w:ins" + placeholder +
                  "><w:r><w:rPr><w:b/><w:rPrChange" + placeholder +
                  "><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr></w:r></w:ins></w:p>",
              body.inner());

    // Only placeholder ids are replaced, in document order: with offset 20 the paragraph's change
    // becomes 21 and the first run's 22. The 4 is a real id already, so it stays and uses up no
    // number.
    Body properties("<w:p><w:pPr><w:pPrChange w:id=\"_NEED_ID_\"/></w:pPr><w:r><w:rPr><w:rPrChange "
                    "w:id=\"_NEED_ID_\"/></w:rPr></w:r><w:r><w:rPr><w:rPrChange w:id=\"4\"/></w:rPr></w:r></w:p>");
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::regeneratePrChangeIds(properties.root, context("20")));
    EXPECT_EQ("<w:p><w:pPr><w:pPrChange w:id=\"21\"/></w:pPr><w:r><w:rPr><w:rPrChange w:id=\"22\"/></w:rPr></w:r>"
              "<w:r><w:rPr><w:rPrChange w:id=\"4\"/></w:rPr></w:r></w:p>",
              properties.inner());
}

// The element for previous properties may not hold everything the live one may. For a paragraph
// w:rPr, w:sectPr and w:pPrChange have to go, for a run w:ins, w:del and w:rPrChange. Leaving them
// in would make the snapshot break the schema.
TEST(RevisionMarksTest, SnapshotsHoldOnlyWhatPreviousPropertiesMay) {
    Body body("<w:pPr><w:jc/><w:rPr><w:ins/></w:rPr><w:sectPr/><w:pPrChange/></w:pPr>"
              "<w:rPr><w:ins/><w:b/><w:del/><w:rPrChange/></w:rPr>");
    docx::RevisionPartMixin::cleanPropertiesSnapshot(body.root->children, body.w);
    docx::RevisionPartMixin::cleanPropertiesSnapshot(body.root->children->next, body.w);
    EXPECT_EQ("<w:pPr><w:jc/></w:pPr><w:rPr><w:b/></w:rPr>", body.inner());

    // A snapshot of a paragraph mark's properties leaves its marks out.
    Body mark("<w:rPr><w:ins w:id=\"1\"/><w:b/></w:rPr>");
    // The live properties keep their w:ins, and only w:b enters the snapshot. The id 1 on
    // w:rPrChange is the first one of the new context; it is not taken from the w:ins beside it.
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::rPrChangeWorkaround(mark.w, "a", "", context(), mark.root->children));
    EXPECT_EQ("<w:rPr><w:ins w:id=\"1\"/><w:b/><w:rPrChange w:id=\"1\" w:author=\"a\"><w:rPr><w:b/></w:rPr>"
              "</w:rPrChange></w:rPr>",
              mark.inner());
}

// The element name decides the action, w:ins for added and w:del for removed. Author, date and id
// come from the attributes, and the id must be a number.
TEST(RevisionMarksTest, ReadingMarksAndFieldPreviews) {
    Body body("<w:ins w:id=\"7\" w:author=\"Ann\" w:date=\"d\"/><w:del w:id=\"8\" w:author=\"Bob\" w:date=\"e\"/>"
              "<w:ins w:id=\"7\" w:author=\"Ann\"/><w:ins w:id=\"x\" w:author=\"Ann\" w:date=\"d\"/><w:p/>");
    xmlNode* node = body.root->children;
    orvek::EMergeAction action;
    std::string author, date;
    std::uint64_t id = 0;
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::getRevisionInfo(node, action, author, date, id));
    EXPECT_EQ(orvek::EMergeAction::added(), action);
    EXPECT_EQ("Ann", author);
    EXPECT_EQ("d", date);
    EXPECT_EQ(7u, id);
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::getRevisionInfo(node->next, action, author, date, id));
    EXPECT_EQ(orvek::EMergeAction::removed(), action);
    EXPECT_EQ(8u, id);
    // The three remaining siblings fail for different reasons: the first has no date, the second
    // has "x" as its id, and the w:p is no mark at all.
    for (xmlNode* bad = node->next->next; bad; bad = bad->next) {
        EXPECT_EQ(qv::unexpected, docx::RevisionPartMixin::getRevisionInfo(bad, action, author, date, id));
        qv::resetError();
    }

    // A preview holds runs both directly and inside a w:ins, so the test shows that the calls
    // reach nested runs too.
    Body preview("<w:_beforeEnd><w:r><w:t>a</w:t><w:instrText>F</w:instrText></w:r><w:ins><w:r><w:t>b</w:t></w:r>"
                 "</w:ins></w:_beforeEnd>");
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::addInsRevisionInfoToFieldPreview(preview.root->children, "", "",
                                                                                  preview.w, context()));
    // Runs on the tree the first call has already handled. The texts end up in their deleted
    // forms, but no run gets a w:del around it and the w:ins gains no attributes.
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::addDelRevisionInfoToFieldPreview(preview.root->children, "", "",
                                                                                  preview.w, context()));
    EXPECT_EQ("<w:_beforeEnd><w:r><w:delText>a</w:delText><w:delInstrText>F</w:delInstrText></w:r><w:ins><w:r>"
              "<w:delText>b</w:delText></w:r></w:ins></w:_beforeEnd>",
              preview.inner());
}

} // namespace revision_marks_test
