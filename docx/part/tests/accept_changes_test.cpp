// Accepting the tracked changes of an input, refusing inputs that still
// hold some, and removing revision save ids.

#include "docx/part/revision_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace accept_changes_test {

using docxtest::Body;

// One case for check: body markup before, and either the markup expected after accepting or a
// failure. Rows that expect success leave code and message at their defaults, and out is compared;
// rows that expect a failure put "" in out, which is then not looked at.
struct Row {
    const char* name;
    std::string in;
    std::string out;            // the body afterwards, when accepted
    qv::ECode code = qv::ok;    // else the failure
    const char* message = "";   // and a part of its messages
};

// The w:del sits in the run properties of the paragraph's own properties, so it marks the
// paragraph mark as deleted and says nothing about the runs. Being a whole w:pPr, it has to come
// first in the content given to p.
const std::string delMark = "<w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"a\"/></w:rPr></w:pPr>";

// Results are compared as text, so an empty paragraph has to be spelled the short, self-closing
// way in which the serialized tree shows it. The attributes are pasted straight behind the tag
// name and therefore begin with a space, as in " w:rsidDel=\"1\"".
std::string p(const std::string& content, const std::string& attributes = "") {
    return content.empty() ? "<w:p" + attributes + "/>" : "<w:p" + attributes + ">" + content + "</w:p>";
}
std::string r(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// Serves as a label that shows whose paragraph properties survive a join; values such as "a" or
// "x" are no real alignments and need not be.
std::string jc(const std::string& value) { return "<w:pPr><w:jc w:val=\"" + value + "\"/></w:pPr>"; }

// Accepts the changes of a freshly parsed body and compares the result. After a failure only code
// and message are compared, so the rows promise nothing about the tree that a failed call leaves
// behind. An accepted body must also pass checkForTrackChanges, which catches a mark that the
// expected markup itself might still contain.
void check(const Row& row) {
    SCOPED_TRACE(row.name);
    Body body(row.in);
    const qv::ECode code = docx::RevisionPartMixin::acceptAllChanges(body.doc, body.root);
    EXPECT_EQ(row.code, code);
    const std::string messages = docxtest::takeMessages();
    if (row.code != qv::ok) {
        // An empty message is found at position 0 of any string, so a row with "" asks for the
        // code alone.
        EXPECT_NE(std::string::npos, messages.find(row.message)) << messages;
        return;
    }
    // The comparison is textual, so attribute order and leftover empty elements matter as well.
    EXPECT_EQ(row.out, body.inner());
    EXPECT_EQ(qv::ok, docx::RevisionPartMixin::checkForTrackChanges(body.root, false)) << docxtest::takeMessages();
}

// Three outcomes are told apart here: wrappers such as w:ins and w:moveTo go and their children
// move up into their place, w:del around runs goes with its content, and the property change
// elements go with the old properties they hold.
TEST(AcceptChangesTest, InsertionsStayDeletionsAndPropertyChangesGo) {
    // Containers that lose their last child stay as empty elements, for example w:trPr, w:tcPr and
    // w:numPr; tidying them is not part of accepting. In math the parent decides: w:del under the
    // m:fPr of a fraction takes the whole m:f away, while under m:radPr only the mark goes and
    // m:rad stays.
    const Row rows[] = {
        {"insertions collapse", p("<w:ins w:id=\"1\" w:author=\"a\">" + r("x") + r("y") + "</w:ins>" + r("z")),
         p(r("x") + r("y") + r("z"))},
        {"text directly in an insertion joins the text before it", p("x<w:ins w:id=\"1\">y</w:ins>z"), p("xyz")},
        {"empty insertion and move-to marks in a paragraph mark",
         p("<w:pPr><w:rPr><w:ins w:id=\"1\"/><w:moveTo w:id=\"2\"/><w:b/></w:rPr></w:pPr>" + r("x")),
         p("<w:pPr><w:rPr><w:b/></w:rPr></w:pPr>" + r("x"))},
        {"moved-to content stays", p("<w:moveToRangeStart w:id=\"3\"/><w:moveTo w:id=\"4\">" + r("m") +
                                     "</w:moveTo><w:moveToRangeEnd w:id=\"3\"/>"),
         p(r("m"))},
        {"deletions go with their runs",
         p("<w:del w:id=\"1\"><w:r><w:delText>x</w:delText></w:r></w:del>" + r("y")), p(r("y"))},
        {"property changes go, the current properties stay",
         p("<w:pPr><w:jc w:val=\"left\"/><w:pPrChange w:id=\"3\"><w:pPr/></w:pPrChange></w:pPr>"
           "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\"><w:rPr/></w:rPrChange></w:rPr><w:t>y</w:t></w:r>") +
             "<w:sectPr><w:pgSz/><w:sectPrChange w:id=\"8\"><w:sectPr/></w:sectPrChange></w:sectPr>",
         p("<w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>y</w:t></w:r>") +
             "<w:sectPr><w:pgSz/></w:sectPr>"},
        {"table property changes go",
         "<w:tbl><w:tblPr><w:tblW/><w:tblPrChange w:id=\"4\"><w:tblPr/></w:tblPrChange></w:tblPr>"
         "<w:tblGrid><w:gridCol/><w:tblGridChange w:id=\"5\"><w:tblGrid/></w:tblGridChange></w:tblGrid>"
         "<w:tr><w:tblPrEx><w:tblPrExChange w:id=\"9\"/></w:tblPrEx><w:trPr><w:trPrChange w:id=\"6\"><w:trPr/></w:trPrChange></w:trPr>"
         "<w:tc><w:tcPr><w:tcPrChange w:id=\"7\"><w:tcPr/></w:tcPrChange></w:tcPr>" +
             p("<w:pPr><w:numPr><w:numberingChange w:id=\"10\"/></w:numPr></w:pPr>") + "</w:tc></w:tr></w:tbl>",
         "<w:tbl><w:tblPr><w:tblW/></w:tblPr><w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tblPrEx/><w:trPr/><w:tc><w:tcPr/>" +
             p("<w:pPr><w:numPr/></w:pPr>") + "</w:tc></w:tr></w:tbl>"},
        {"a deleted row goes",
         "<w:tbl><w:tr><w:trPr><w:del w:id=\"1\"/></w:trPr><w:tc>" + p(r("x")) + "</w:tc></w:tr><w:tr><w:tc>" +
             p(r("y")) + "</w:tc></w:tr></w:tbl>",
         "<w:tbl><w:tr><w:tc>" + p(r("y")) + "</w:tc></w:tr></w:tbl>"},
        {"a deletion in a fraction's control properties removes the fraction",
         p("<m:oMath><m:f><m:fPr><m:ctrlPr><w:del w:id=\"1\"/></m:ctrlPr></m:fPr><m:num/></m:f>"
           "<m:r><m:t>x</m:t></m:r></m:oMath>"),
         p("<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>")},
        {"elsewhere in math only the mark goes",
         p("<m:oMath><m:rad><m:radPr><m:ctrlPr><w:del w:id=\"1\"><w:rPr/></w:del></m:ctrlPr></m:radPr></m:rad></m:oMath>"),
         p("<m:oMath><m:rad><m:radPr><m:ctrlPr/></m:radPr></m:rad></m:oMath>")},
        {"custom XML ranges of insertions go",
         "<w:customXmlInsRangeStart w:id=\"1\"/>" + p(r("x")) + "<w:customXmlInsRangeEnd w:id=\"1\"/>", p(r("x"))},
        {"deleted custom XML tags leave their content",
         "<w:customXmlDelRangeStart w:id=\"1\"/><w:customXml w:element=\"e\"><w:customXmlDelRangeEnd w:id=\"1\"/>" +
             p(r("y")) + "<w:customXmlDelRangeStart w:id=\"2\"/></w:customXml><w:customXmlDelRangeEnd w:id=\"2\"/>",
         p(r("y"))},
    };
    // Failed expectations in check do not end the loop, so one run reports on the rows after a
    // failing one too.
    for (const Row& row : rows)
        check(row);
}

// With its mark deleted, a paragraph runs on into its next sibling, and the mark that remains is
// that of the last one. That is why the joined paragraph has the later properties but the content
// in document order: "a" with left and "b" with right give one paragraph "ab" with right. The
// deletion may be given by w:del in the mark's properties or by a w:rsidDel attribute.
TEST(AcceptChangesTest, DeletedParagraphMarksJoinParagraphs) {
    // In the content control row both inner paragraphs dissolve, since a control inside a
    // paragraph cannot hold paragraphs. The properties of the first, jc "x", move to the outer
    // paragraph, and the contents h, i, s, j and k follow each other in the control. A table has
    // no such run-level form, hence unable there, while a table directly after the paragraph gives
    // unexpected.
    const Row rows[] = {
        {"the joined paragraph takes the next one's properties",
         p("<w:pPr><w:jc w:val=\"left\"/><w:rPr><w:del w:id=\"1\"/></w:rPr></w:pPr>" + r("a")) + p(jc("right") + r("b")),
         p(jc("right") + r("a") + r("b"))},
        {"three paragraphs, the first two deleted: one paragraph",
         p(jc("a") + r("1"), " w:rsidDel=\"1\"") + p(jc("b") + r("2"), " w:rsidDel=\"2\"") + p(jc("c") + r("3")),
         p(jc("c") + r("1") + r("2") + r("3"))},
        {"a deleted paragraph without content goes", p("", " w:rsidDel=\"1\"") + p(r("x")), p(r("x"))},
        {"a deleted paragraph holding only moved-away content goes",
         p("<w:moveFrom w:id=\"1\">" + r("m") + "</w:moveFrom>", " w:rsidDel=\"1\"") + p(""), p("")},
        {"the last paragraph of its container keeps its content, less the mark", p(r("a")) + p(delMark + r("b")),
         p(r("a")) + p("<w:pPr><w:rPr/></w:pPr>" + r("b"))},
        {"a paragraph before a table", p(delMark) + "<w:tbl/>", "", qv::unexpected,
         "can only merge p + p or p + sdt nodes"},
        {"a content control after it comes down to run level, nested runs included",
         p(delMark + r("a")) + "<w:sdt><w:sdtPr/><w:sdtContent>" +
             p(jc("x") + "<w:hyperlink w:anchor=\"h\">" + r("h") + "</w:hyperlink><w:ins w:id=\"2\">" + r("i") +
               "</w:ins><w:smartTag>" + r("s") + "</w:smartTag>" + r("j")) +
             p(r("k")) + "</w:sdtContent></w:sdt>",
         p(jc("x") + r("a") + "<w:sdt><w:sdtPr/><w:sdtContent><w:hyperlink w:anchor=\"h\">" + r("h") +
           "</w:hyperlink>" + r("i") + "<w:smartTag>" + r("s") + "</w:smartTag>" + r("j") + r("k") +
           "</w:sdtContent></w:sdt>")},
        {"a content control holding a table cannot come down",
         p(delMark) + "<w:sdt><w:sdtContent>" + p(r("a")) + "<w:tbl/></w:sdtContent></w:sdt>", "", qv::unable,
         "cannot be joined to a paragraph"},
    };
    for (const Row& row : rows)
        check(row);
}

// Covers changes that need a neighbour or a partner to be resolved: a deleted cell needs a cell
// before it, and the start of a moved range needs its end.
TEST(AcceptChangesTest, CellsAndMoves) {
    // A cell without w:gridSpan counts as one column, so the cell before a deleted one goes from 1
    // to 2, and one that spans 3 goes to 4. For moves, what lies between the range marks goes even
    // outside w:moveFrom, as the run "b" and the whole paragraph "c" do. When the end mark lies in
    // the same paragraph, no paragraph mark was moved, so the empty paragraph that follows stays
    // separate.
    const Row rows[] = {
        {"a deleted cell widens the cell before it",
         "<w:tr><w:tc>" + p("") + "</w:tc><w:tc><w:tcPr><w:cellDel w:id=\"1\"/></w:tcPr>" + p(r("x")) +
             "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr>" + p("") +
             "</w:tc><w:tc><w:tcPr><w:cellDel/></w:tcPr></w:tc></w:tr>",
         "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + p("") +
             "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"4\"/></w:tcPr>" + p("") + "</w:tc></w:tr>"},
        {"the first cell deleted", "<w:tr><w:tc><w:tcPr><w:cellDel/></w:tcPr></w:tc></w:tr>", "", qv::unexpected,
         "a deleted table cell must not be the first in a row"},
        {"a span that is no number",
         "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"x\"/></w:tcPr></w:tc><w:tc><w:tcPr><w:cellDel/></w:tcPr></w:tc></w:tr>",
         "", qv::unexpected, "gridSpan"},
        {"a vertical merge change becomes a vertical merge",
         "<w:tc><w:tcPr><w:cellMerge w:id=\"1\" w:author=\"a\" w:date=\"d\" w:vMerge=\"rest\"/></w:tcPr></w:tc>"
         "<w:tc><w:tcPr><w:cellMerge w:vMerge=\"cont\"/></w:tcPr></w:tc>",
         "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc><w:tc><w:tcPr><w:vMerge w:val=\"continue\"/></w:tcPr></w:tc>"},
        {"a vertical merge change of unknown kind", "<w:tc><w:tcPr><w:cellMerge w:vMerge=\"x\"/></w:tcPr></w:tc>", "",
         qv::unexpected, "unknown vMerge type for cellMerge"},
        {"a vertical merge change of no kind", "<w:tc><w:tcPr><w:cellMerge/></w:tcPr></w:tc>", "", qv::unexpected,
         "cellMerge node does not have a vMerge attribute"},
        {"a move inside one paragraph goes without a join",
         p(r("a") + "<w:moveFromRangeStart w:id=\"5\" w:name=\"m\"/><w:moveFrom w:id=\"6\">" + r("b") +
           "</w:moveFrom><w:moveFromRangeEnd w:id=\"5\"/>" + r("c")) + p(""),
         p(r("a") + r("c")) + p("")},
        {"a move out of its paragraph joins the paragraph with what follows the range",
         p(r("a") + "<w:moveFromRangeStart w:id=\"5\"/>" + r("b")) + p(r("c")) + "<w:moveFromRangeEnd w:id=\"5\"/>" +
             p(jc("x") + r("d")),
         p(jc("x") + r("a") + r("d"))},
        {"a move without its end", p("<w:moveFromRangeStart w:id=\"5\"/>"), "", qv::unexpected,
         "no matching MoveFromRangeEnd for a MoveFromRangeStart"},
        {"deleted custom XML tags around two paragraphs",
         "<w:customXmlDelRangeStart w:id=\"1\"/><w:customXml><w:customXmlDelRangeEnd w:id=\"1\"/>" + p("") + p("") +
             "<w:customXmlDelRangeStart w:id=\"2\"/></w:customXml><w:customXmlDelRangeEnd w:id=\"2\"/>",
         "", qv::unexpected, ""},
    };
    for (const Row& row : rows)
        check(row);
}

// The last argument tells whether changes were accepted beforehand. Without that, a mark found is
// the input's problem and gives reject; with it, a mark should no longer exist and the code is
// unexpected.
TEST(TrackChangesCheckTest, RemainingMarksAreRefused) {
    Body inserted(p("<w:ins w:id=\"1\">" + r("x") + "</w:ins>"));
    EXPECT_EQ(qv::reject, docx::RevisionPartMixin::checkForTrackChanges(inserted.root, false));
    EXPECT_NE(std::string::npos,
              docxtest::takeMessages().find("One or more files being merged contain track changes."));

    // An end mark without its start passes acceptAllChanges and stays in the tree, which gives a
    // body that was accepted and yet still holds a mark.
    Body stray(p(r("x") + "<w:moveFromRangeEnd w:id=\"3\"/>"));
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::acceptAllChanges(stray.doc, stray.root));
    EXPECT_EQ(qv::reject, docx::RevisionPartMixin::checkForTrackChanges(stray.root, false)) << "auto-accept off";
    qv::resetError();

    EXPECT_EQ(qv::unexpected, docx::RevisionPartMixin::checkForTrackChanges(stray.root, true));
    // The two texts differ right after "track changes", by a full stop here and by "after" there,
    // so neither search can match the other message.
    EXPECT_NE(std::string::npos,
              docxtest::takeMessages().find(
                  "One or more files being merged contain track changes after we auto-accepted them."));

    // Attributes do not count; nor does the root itself.
    Body clean("<w:p w:rsidDel=\"1\"/>");
    EXPECT_EQ(qv::ok, docx::RevisionPartMixin::checkForTrackChanges(clean.root, true));
    Body ins("<w:ins/>");
    // Here w:ins itself is handed over as the root; seen from body.root it would be a descendant
    // and count.
    EXPECT_EQ(qv::ok, docx::RevisionPartMixin::checkForTrackChanges(ins.root->children, true));
}

// Attributes go wherever they stand, but of the elements only w:rsid does: w:rsidRoot stays, and
// so does an unrelated attribute such as w:other.
TEST(RsidCleanupTest, RevisionSaveIdsGoEverywhere) {
    Body body(p(r("x"), " w:rsidR=\"1\" w:rsidRDefault=\"2\" w:rsidP=\"3\" w:rsidDel=\"4\" w:other=\"5\"") +
              "<w:tbl><w:tr w:rsidTr=\"6\"><w:tc><w:p w:rsidRPr=\"7\"/></w:tc></w:tr></w:tbl>"
              "<w:sectPr w:rsidSect=\"8\"/><w:rsids><w:rsidRoot w:val=\"9\"/><w:rsid w:val=\"10\"/></w:rsids>");
    // The markup given to Body covers only what is inside the root, so attributes on the root are
    // set by hand: one without a namespace that must survive, and a w:rsidR that must go. For the
    // same reason they are looked up directly below, as inner does not show them.
    xmlSetProp(body.root, BAD_CAST "keep", BAD_CAST "1");
    xmlSetNsProp(body.root, body.w, BAD_CAST "rsidR", BAD_CAST "11");
    ASSERT_EQ(qv::ok, docx::RevisionPartMixin::cleanUpRsids(body.root));
    EXPECT_EQ(p(r("x"), " w:other=\"5\"") + "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/>"
                                           "<w:rsids><w:rsidRoot w:val=\"9\"/></w:rsids>",
              body.inner());
    EXPECT_FALSE(xmlHasNsProp(body.root, BAD_CAST "rsidR", body.w->href));
    EXPECT_TRUE(xmlHasProp(body.root, BAD_CAST "keep"));
}

// The element names equal the tracked change names but belong to no namespace, so matching by
// local name alone would alter this tree. It is parsed without Body because Body brings the w
// namespace along.
TEST(AcceptChangesTest, NothingHappensWithoutTheWordNamespace) {
    const std::string markup = "<p><ins><r><t>x</t></r></ins><del/><rsid/></p>";
    const xml::XmlDocSPtr doc = xmltest::parse(markup);
    xmlNode* const root = xmltest::root(doc);
    EXPECT_EQ(qv::ok, docx::RevisionPartMixin::acceptAllChanges(doc, root));
    EXPECT_EQ(qv::ok, docx::RevisionPartMixin::checkForTrackChanges(root, false));
    EXPECT_EQ(qv::ok, docx::RevisionPartMixin::cleanUpRsids(root));
    EXPECT_EQ(markup, xmltest::markup(root));
    // The function takes a bare name without prefix, and accepts one that is no WordprocessingML
    // element.
    EXPECT_TRUE(docx::RevisionPartMixin::nodeCanHaveRevisionInfo("_beforeEnd"));
    EXPECT_FALSE(docx::RevisionPartMixin::nodeCanHaveRevisionInfo("r"));
}

} // namespace accept_changes_test
