// The preprocessing of content parts before they are explained, the
// content purifier and the postprocessing of packed content.

#include "core/logger/tests/log_capture.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include "open_xml/object/relationship.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace content_pipeline_test {

using docxtest::Body;
using docx::ContentPartMixin;

// Supplies the purifier that these tests reach through the global docx::gPurifier, both directly
// and by way of the content pipeline.
class ContentPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmltest::startUp();
        // An existing purifier is kept, and the one made here outlives the test, so later tests
        // share it. Code that replaces or clears the global would affect them.
        if (!docx::gPurifier)
            docx::gPurifier = boost::make_shared<docx::ContentPurifier>();
    }
};

std::string pipelineRun(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// Empty content would give a start and an end tag, unlike the short form in which an empty
// paragraph is serialized, so expected markup spells w:p out by hand where it is empty.
std::string pipelinePara(const std::string& content) { return "<w:p>" + content + "</w:p>"; }
// Complete run properties, to be placed first in a run. Two runs that both begin with it have
// equal properties and may be joined; next to a run without properties it keeps the two apart.
const std::string b = "<w:rPr><w:b/></w:rPr>";

// Makes a manager holding a single relationship. The id must be the one that the markup names in
// r:id, or the reference leads nowhere; the type is given as its full URI.
ooxml::RelationshipManagerSPtr relationships(const char* id, const char* type, const char* target) {
    const auto manager = boost::make_shared<ooxml::RelationshipManager>();
    ooxml::Relationship::Builder builder;
    builder.set_id(ooxml::RelationshipId(id))
        .set_type(ooxml::RelationshipTypeFactory::create(type))
        .set_targetPath(ooxml::PartPathFactory::create(target));
    manager->push_back(builder.finalize());
    return manager;
}

// Builds a new manager on each call, so nothing that one run does to its relationships can reach
// the next run.
ooxml::RelationshipManagerSPtr hyperlinks() {
    return relationships("rId5", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                         "http://example.com/");
}

// Although a row is named after one step, it goes through the whole of preprocessContent. Its
// expected markup therefore also shows what the other steps do to it, above all the joining of
// runs.
TEST_F(ContentPipelineTest, EachPreprocessingStep) {
    // In the first row, removing the marks between "a" and "b" makes the two runs neighbours with
    // equal properties, so they come out as one run "ab"; the run that loses its comment reference
    // stays, as its bold sets it apart. A field with one result run becomes five runs: begin,
    // instruction, separate, result and end. These stay separate although their properties are
    // equal.
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"annotations go, their runs stay",
         pipelinePara(pipelineRun("a") + "<w:bookmarkStart w:id=\"0\" w:name=\"x\"/><w:commentRangeStart w:id=\"1\"/><w:proofErr "
                    "w:type=\"spellStart\"/><w:permStart w:id=\"2\"/>" +
           pipelineRun("b") + "<w:permEnd w:id=\"2\"/><w:commentRangeEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"0\"/>" +
           "<w:r>" + b + "<w:commentReference w:id=\"1\"/></w:r>"),
         pipelinePara(pipelineRun("ab") + "<w:r>" + b + "</w:r>")},
        {"simple fields become complex", pipelinePara("<w:fldSimple w:instr=\" PAGE \">" + pipelineRun("1") + "</w:fldSimple>"),
         pipelinePara("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           pipelineRun("1") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")},
        {"delimiter runs lose their properties",
         pipelinePara("<w:r>" + b + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + b +
           "<w:fldChar w:fldCharType=\"end\"/></w:r>"),
         pipelinePara("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")},
        {"hyperlinks become fields", pipelinePara("<w:hyperlink r:id=\"rId5\">" + pipelineRun("x") + "</w:hyperlink>"),
         pipelinePara("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK "
           "\"http://example.com/\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           pipelineRun("x") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")},
        {"smart tag properties sorted",
         pipelinePara("<w:smartTag><w:smartTagPr><w:attr w:name=\"b\" w:val=\"1\"/><w:attr w:name=\"a\" w:val=\"2\"/>"
           "<w:attr w:name=\"c\" w:val=\"3\"/></w:smartTagPr>" + pipelineRun("x") + "</w:smartTag>"),
         pipelinePara("<w:smartTag><w:smartTagPr><w:attr w:name=\"a\" w:val=\"2\"/><w:attr w:name=\"b\" w:val=\"1\"/>"
           "<w:attr w:name=\"c\" w:val=\"3\"/></w:smartTagPr>" + pipelineRun("x") + "</w:smartTag>")},
        {"rendered page breaks and revision save ids go",
         "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00B2\"><w:r w:rsidR=\"00C3\"><w:lastRenderedPageBreak/><w:t>x</w:t>"
         "</w:r></w:p>",
         pipelinePara(pipelineRun("x"))},
        {"drawing, shape and OLE object ids blanked",
         pipelinePara("<w:r><w:drawing><wp:inline><wp:docPr id=\"4\" name=\"Picture 4\"/></wp:inline></w:drawing></w:r>"
           "<w:r><w:object><v:shapetype id=\"t1\"/><v:shape id=\"_x0000_i1025\" type=\"#t1\"/>"
           "<o:OLEObject ShapeID=\"_x0000_i1025\" ObjectID=\"_139\"/></w:object></w:r>"),
         pipelinePara("<w:r><w:drawing><wp:inline><wp:docPr id=\"\" name=\"Picture\"/></wp:inline></w:drawing></w:r>"
           "<w:r><w:object><v:shape type=\"#t1\"/><o:OLEObject ShapeID=\"\" ObjectID=\"\"/></w:object></w:r>")},
        {"runs with equal properties join", pipelinePara("<w:r>" + b + "<w:t>a</w:t></w:r><w:r>" + b + "<w:t>b</w:t></w:r>"),
         pipelinePara("<w:r>" + b + "<w:t>ab</w:t></w:r>")},
        {"the purifier strips empty properties and paragraph ids",
         "<w:p w14:paraId=\"1A2B\" w14:textId=\"3C4D\"><w:pPr><w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr>"
         "</w:pPr>" + pipelineRun("x") + "</w:p>",
         pipelinePara(pipelineRun("x"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows use prefixes such as r, wp, v, o and w14 besides w, and those have to be
        // declared on the root for the elements to get their namespaces.
        Body body(row.in, docxtest::theOtherNamespaces);
        // A failing row ends the whole test here, unlike the rows in the tests for accepted
        // changes, because ASSERT returns from the test function.
        ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(docx::MergeOptions(), hyperlinks(), body.doc, body.root))
            << docxtest::takeMessages();
        EXPECT_EQ(row.out, body.inner());
    }
}

// The removals and id scrubs share one walk of the part; on elements that
// several of them touch, nested in each other, the result is the one they
// gave as walks of their own, one after the other.
TEST_F(ContentPipelineTest, TheScrubsInOneWalkActAsTheyDidOneAfterAnother) {
    // Revision save ids put on elements that other scrubs handle too, such as w:object and
    // w:proofErr, so that two of the actions fall on the same node.
    const std::string rsid = " w:rsidR=\"00A1\" w:rsidRPr=\"00B2\"";
    const std::string rows[] = {
        // Shapes in an object: the id a template scrub removes is not blanked again.
        pipelinePara("<w:r" + rsid + "><w:object" + rsid + "><v:shapetype id=\"t1\"><v:shape id=\"in\"/></v:shapetype>"
                     "<v:shape id=\"_x0000_i1025\" type=\"#t1\"/><w:control w:shapeid=\"s1\" r:id=\"rId1\"/>"
                     "<o:OLEObject ShapeID=\"_x0000_i1025\" ObjectID=\"_139\"/></w:object></w:r>"),
        // Removed elements holding others the walk would act on.
        pipelinePara("<w:r><w:lastRenderedPageBreak><w:proofErr/><w:rsid w:val=\"1\"/></w:lastRenderedPageBreak>"
                     "<w:t>a</w:t></w:r><w:proofErr" + rsid + "><wp:docPr id=\"3\" name=\"P 3\"/></w:proofErr>"
                     "<w:rsid" + rsid + "/>" + pipelineRun("b")),
        // A drawing's id, in runs that join afterwards.
        pipelinePara("<w:pPr><w:rPr" + rsid + "><w:b/></w:rPr></w:pPr>"
                     "<w:r><w:drawing><wp:inline><wp:docPr id=\"4\" name=\" Picture 12 \"/></wp:inline></w:drawing></w:r>" +
                     pipelineRun("c") + "<w:r" + rsid + "><w:t>d</w:t></w:r>"),
    };
    // The expected markup is not written out: the same row is parsed twice, once for the pipeline
    // and once for the single steps, and the two results are compared. Two trees are needed since
    // both ways change theirs in place.
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        Body walked(row, docxtest::theOtherNamespaces);
        ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, walked.doc, walked.root)) << docxtest::takeMessages();
        Body passes(row, docxtest::theOtherNamespaces);
        xmlNode* const root = passes.root;
        // The removals come before combineRuns because runs "a" and "b" of the second row become
        // neighbours only once w:proofErr and w:rsid between them are gone. The purifier comes
        // last and so sees what the other steps have emptied.
        ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::cleanupLastRenderedPageBreak(root));
        ASSERT_EQ(qv::ok, docx::RevisionPartMixin::cleanUpRsids(root));
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpProofErr(root));
        ASSERT_EQ(qv::ok, docx::Drawing::scrubDocPrId(root));
        ASSERT_EQ(qv::ok, docx::Shapetype::scrubShapetypeIds(root));
        ASSERT_EQ(qv::ok, docx::ActiveXObject::scrubOLEObjectObjectIDs(root));
        ASSERT_EQ(qv::ok, docx::ActiveXObject::scrubActiveXObjectShapes(root));
        ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::combineRuns(root));
        ASSERT_EQ(qv::ok, docx::gPurifier->purify(root));
        EXPECT_EQ(passes.inner(), walked.inner());
        // Without this, two ways that both did nothing would agree and the test would pass.
        EXPECT_NE(row, walked.inner());
    }
}

// The loss of these marks is reported to the user as a warning and is no error: the call still
// returns ok.
TEST_F(ContentPipelineTest, BookmarksAndPermissionRangesAreReportedAsNotKept) {
    Body body(pipelinePara("<w:bookmarkStart w:id=\"0\" w:name=\"x\"/>" + pipelineRun("a") + "<w:bookmarkEnd w:id=\"0\"/>"));
    // The capture has to exist before the call, since it can only collect what is logged while it
    // lives.
    lgrtest::LogCapture log;
    ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, body.doc, body.root));
    const std::vector<std::string> warnings = log.warnings();
    // One warning covers the part, although both a start and an end mark were removed. The check
    // must be an ASSERT, as the next line reads element 0.
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("bookmarks and permission ranges are not kept")) << warnings[0];

    Body plain(pipelinePara(pipelineRun("a")));
    // Started after the first run, so the warning of that run does not count against the body
    // without marks.
    lgrtest::LogCapture quiet;
    ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, plain.doc, plain.root));
    EXPECT_TRUE(quiet.warnings().empty());
}

// The first walk removes every kind of annotation not kept; nested in each
// other, they are removed and counted as by the removals one after another,
// bookmarks first.
TEST_F(ContentPipelineTest, AnnotationsNestedInEachOtherAreCountedAsOneRemovalAfterAnother) {
    const std::string bookmark = "<w:bookmarkStart w:id=\"0\" w:name=\"x\"/>";
    // Such marks are normally empty; here they hold each other, so the order of removal decides
    // which step meets which mark. In the first row the bookmark lies inside w:permStart and has
    // to be counted before the permission mark around it goes.
    const std::string rows[] = {
        pipelinePara("<w:permStart w:id=\"1\">" + bookmark + "<w:commentRangeStart w:id=\"2\"/></w:permStart>" +
                     pipelineRun("a")),
        pipelinePara("<w:commentRangeStart w:id=\"2\"><w:permEnd w:id=\"1\">" + bookmark +
                     "</w:permEnd></w:commentRangeStart>" + pipelineRun("a")),
        pipelinePara("<w:bookmarkEnd w:id=\"0\"><w:permStart w:id=\"1\"/>" + bookmark + "</w:bookmarkEnd>" +
                     pipelineRun("a") + "<w:permEnd w:id=\"1\"><w:permStart w:id=\"3\"/></w:permEnd>"),
    };
    // Reads the number behind the marker in the first warning that has it. std::stoul stops at the
    // first character that is no digit, so text after the number does no harm, but it throws if no
    // number follows at all.
    const auto removedCount = [](const std::vector<std::string>& warnings) {
        const std::string marker = "removed from this part = ";
        for (const std::string& warning : warnings)
            if (warning.find(marker) != std::string::npos)
                return std::stoul(warning.substr(warning.find(marker) + marker.size()));
        // The suffix is needed: std::stoul gives unsigned long, and a lambda without a declared
        // return type must return the same type everywhere. Zero stands for a part about which
        // nothing was reported.
        return 0ul;
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        Body walked(row);
        lgrtest::LogCapture log;
        ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, walked.doc, walked.root));
        Body passes(row);
        // The counter is handed to both the bookmark and the permission step and must end up as
        // their sum. The comment ranges are removed in between without it, so they are not part of
        // the reported number.
        std::size_t removed = 0;
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpBookmarks(passes.root, &removed));
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpCommentRange(passes.root));
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpPerm(passes.root, &removed));
        EXPECT_EQ(removed, removedCount(log.warnings()));
        // Here the result is known as well: whatever the nesting, only the paragraph with its run
        // may remain.
        EXPECT_EQ(pipelinePara(pipelineRun("a")), walked.inner());
    }
}

// The first walk finds the hyperlinks; the fields converted from them are
// those the walk of the tree after the field steps gives, links nested in
// links or in simple fields included.
TEST_F(ContentPipelineTest, HyperlinksFoundByTheFirstWalkBecomeTheFieldsTheirOwnWalkMakes) {
    // The id has to be the one that hyperlinks() registers, as the field's target is looked up
    // there.
    const std::string link = "<w:hyperlink r:id=\"rId5\">";
    // Besides links within links and fields, two rows place a link where an earlier step removes
    // what surrounds it: in a bookmark mark, and in the properties of a run holding a field
    // delimiter. Links remembered from the first walk must not lead to nodes that are gone by the
    // time of the conversion. Links and simple fields without any target or instruction are
    // included too.
    const std::string rows[] = {
        pipelinePara(link + pipelineRun("a") + "<w:hyperlink w:anchor=\"x\">" + pipelineRun("b") +
                     "</w:hyperlink></w:hyperlink>"),
        pipelinePara("<w:hyperlink>" + link + pipelineRun("a") + "</w:hyperlink>" + pipelineRun("b") +
                     "</w:hyperlink><w:bookmarkStart w:id=\"0\" w:name=\"x\">" + link + "</w:hyperlink></w:bookmarkStart>"),
        pipelinePara("<w:fldSimple w:instr=\" PAGE \">" + link + pipelineRun("1") +
                     "</w:hyperlink></w:fldSimple><w:fldSimple>" + link + pipelineRun("2") + "</w:hyperlink></w:fldSimple>"),
        pipelinePara("<w:r><w:rPr>" + link + "</w:hyperlink></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>" + link +
                     pipelineRun("c") + "</w:hyperlink><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        Body walked(row, docxtest::theOtherNamespaces);
        ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(docx::MergeOptions(), hyperlinks(), walked.doc,
                                                              walked.root))
            << docxtest::takeMessages();
        Body passes(row, docxtest::theOtherNamespaces);
        xmlNode* const root = passes.root;
        // Bookmarks go first and both field steps run before the links are converted, so this
        // conversion meets only links that are still in the tree. Joining the runs and purifying
        // come after it, on the finished fields.
        ASSERT_EQ(qv::ok, docx::AnnotationPartMixin::cleanUpBookmarks(root));
        ASSERT_EQ(qv::ok, docx::FieldPartMixin::convertSimpleFieldsToComplex(passes.doc, root));
        ASSERT_EQ(qv::ok, docx::FieldPartMixin::scrubComplexFieldsProperties(passes.doc, root));
        ASSERT_EQ(qv::ok, docx::FieldPartMixin::convertHyperlinksToFields(hyperlinks(), root));
        ASSERT_EQ(qv::ok, docx::RevisionPartMixin::cleanUpRsids(root));
        ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::combineRuns(root));
        ASSERT_EQ(qv::ok, docx::gPurifier->purify(root));
        EXPECT_EQ(passes.inner(), walked.inner());
        // The search is case-sensitive: it finds a leftover w:hyperlink element but not the
        // instruction text, where HYPERLINK is in capitals.
        EXPECT_EQ(std::string::npos, walked.inner().find("hyperlink"));
    }
}

// Pairs refused inputs with close relatives that pass: an insertion without and with automatic
// accepting, and a footer in the first or only in the last of two sections.
TEST_F(ContentPipelineTest, InputsTheMergeDoesNotSupportAreRefused) {
    const std::string inserted = pipelinePara("<w:ins w:id=\"1\" w:author=\"a\">" + pipelineRun("x") + "</w:ins>");
    {
        Body body(inserted);
        EXPECT_EQ(qv::reject, ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, body.doc, body.root));
        const std::string messages = docxtest::takeMessages();
        // Two messages are expected for one failure: the general statement that such inputs are
        // not supported, and the one that checkForTrackChanges gives.
        EXPECT_NE(std::string::npos,
                  messages.find("Merging of docx files that already contain track changes is not supported."))
            << messages;
        EXPECT_NE(std::string::npos, messages.find("One or more files being merged contain track changes."));
    }
    {
        // The same markup passes once the option is set; the insertion's wrapper is then gone and
        // its run remains.
        const docx::MergeOptions accepting = docxtest::docxOptions({"--docx.merge.autoAcceptTrackChanges=1"});
        Body body(inserted);
        ASSERT_EQ(qv::ok, ContentPartMixin::preprocessContent(accepting, {}, body.doc, body.root))
            << docxtest::takeMessages();
        EXPECT_EQ(pipelinePara(pipelineRun("x")), body.inner());
    }

    const std::string footer = "<w:footerReference w:type=\"default\" r:id=\"rId1\"/>";
    // A w:sectPr inside paragraph properties ends a section before the last one, while the one
    // directly in the body belongs to the last section. Here the first section has a footer
    // reference of its own, which is refused.
    Body twoSections(pipelinePara("<w:pPr><w:sectPr>" + footer + "</w:sectPr></w:pPr>") + pipelinePara(pipelineRun("x")) + "<w:sectPr/>",
                     docxtest::theOtherNamespaces);
    EXPECT_EQ(qv::reject,
              ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, twoSections.doc, twoSections.root));
    EXPECT_NE(std::string::npos,
              docxtest::takeMessages().find("Merging of docx files with multiple sections that have different headers "
                                            "or footers is not supported."));
    // The same reference in the last section is accepted, although the document has two sections
    // here as well.
    Body lastSection(pipelinePara("<w:pPr><w:sectPr/></w:pPr>") + pipelinePara(pipelineRun("x")) + "<w:sectPr>" + footer + "</w:sectPr>",
                     docxtest::theOtherNamespaces);
    EXPECT_EQ(qv::ok,
              ContentPartMixin::preprocessContent(docx::MergeOptions(), {}, lastSection.doc, lastSection.root));
}

// Calls the purifier alone, so the expected markup shows its rules without the joining of runs or
// the scrubs of the pipeline.
TEST_F(ContentPipelineTest, PurifierRules) {
    // Emptiness alone does not make an element go. An attribute keeps m:sup, and an empty w:p,
    // w:jc or m:oMath stays. A width of 0 loses only its number when the type is dxa, but the
    // whole element when it is auto. With base, superscript and control properties all empty,
    // m:sSup goes as a whole; with a run in its base it loses just the empty m:sup.
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"a table width of 0 auto goes", "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:jc/></w:tblPr></w:tbl>",
         "<w:tbl><w:tblPr><w:jc/></w:tblPr></w:tbl>"},
        {"a width of 0 of another type keeps the type",
         "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"dxa\"/></w:tblPr></w:tbl>",
         "<w:tbl><w:tblPr><w:tblW w:type=\"dxa\"/></w:tblPr></w:tbl>"},
        {"a run's font hint stays", pipelinePara("<w:r><w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr><w:t>x</w:t></w:r>"),
         pipelinePara("<w:r><w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr><w:t>x</w:t></w:r>")},
        {"an empty superscript goes", pipelinePara("<m:oMath><m:sSup><m:e><m:r/></m:e><m:sup/></m:sSup></m:oMath>"),
         pipelinePara("<m:oMath><m:sSup><m:e><m:r/></m:e></m:sSup></m:oMath>")},
        {"a superscript with attributes stays", pipelinePara("<m:oMath><m:sSup><m:e><m:r/></m:e><m:sup x=\"1\"/></m:sSup></m:oMath>"),
         pipelinePara("<m:oMath><m:sSup><m:e><m:r/></m:e><m:sup x=\"1\"/></m:sSup></m:oMath>")},
        {"a wholly empty superscript goes whole",
         pipelinePara("<m:oMath><m:sSup><m:sSupPr><m:ctrlPr/></m:sSupPr><m:e/><m:sup/></m:sSup></m:oMath>"),
         pipelinePara("<m:oMath/>")},
        {"empty row, cell and content control properties go",
         "<w:tbl><w:tr><w:tblPrEx/><w:trPr/><w:tc><w:tcPr/><w:p/></w:tc></w:tr></w:tbl><w:sdt><w:sdtEndPr/></w:sdt>",
         "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sdt/>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.in);
        ASSERT_EQ(qv::ok, docx::gPurifier->purify(body.root));
        EXPECT_EQ(row.out, body.inner());
    }
}

TEST_F(ContentPipelineTest, SmartTagPropertiesNeedNamedAttributes) {
    // The name is the sort key, and the second entry has none. A named entry stands beside it, so
    // there is a pair to compare.
    Body body(pipelinePara("<w:smartTag><w:smartTagPr><w:attr w:name=\"b\"/><w:attr/></w:smartTagPr></w:smartTag>"));
    EXPECT_EQ(qv::unexpected, ContentPartMixin::sortSmartTagPrChildren(body.root));
    // Clears the expected error so that it does not stay behind for the tests that follow.
    qv::resetError();
}

// Counterpart of the id scrubs: the input has the blank ids and the shortened name that
// preprocessing leaves, and receives new ones.
TEST_F(ContentPipelineTest, PostprocessingGivesFreshIdsAndUniqueNames) {
    // The offset makes the drawing's id predictable and tells it from the shape ids: the first
    // drawing gets 100 + 1 = 101, which is also added to its name, "Picture 101".
    const docx::DocxDocumentContextSPtr context = docxtest::docxContext({"--docx.debug.wpDocPrIdOffset=100"});
    const std::string in =
        pipelinePara("<w:r><w:drawing><wp:inline><wp:docPr id=\"\" name=\"Picture\"/></wp:inline></w:drawing></w:r>"
          "<w:r><w:object><v:shape/><o:OLEObject ShapeID=\"\" ObjectID=\"\"/></w:object></w:r>"
          "<w:r><w:object><v:shape/><w:control w:name=\"CommandButton1\" w:shapeid=\"\"/></w:object></w:r>"
          "<w:r><w:object><v:shape/><w:control w:name=\"CommandButton1\" w:shapeid=\"\"/></w:object></w:r>") +
        "<w:p><w:pPr><w:numPr><w:numberingChange w:original=\"x\"/></w:numPr>"
        "<w:pPrChange w:id=\"_NEED_ID_\" w:author=\"a\"><w:pPr/></w:pPrChange></w:pPr></w:p>";
    Body body(in, docxtest::theOtherNamespaces);
    ASSERT_EQ(qv::ok, ContentPartMixin::postprocessContent({}, body.root, context)) << docxtest::takeMessages();
    // The three shapes are numbered 1, 2 and 3, and the object or control beside a shape must get
    // the same number, or the link between them breaks. The second CommandButton1 becomes
    // CommandButton1_1, while the first keeps its name. Of the tracked changes, one has its
    // placeholder replaced and the other, which had no w:id, gains one behind its existing
    // attribute.
    EXPECT_EQ(pipelinePara("<w:r><w:drawing><wp:inline><wp:docPr id=\"101\" name=\"Picture 101\"/></wp:inline></w:drawing></w:r>"
                "<w:r><w:object><v:shape id=\"1\"/><o:OLEObject ShapeID=\"1\" ObjectID=\"_1\"/></w:object></w:r>"
                "<w:r><w:object><v:shape id=\"2\"/><w:control w:name=\"CommandButton1\" w:shapeid=\"2\"/></w:object></w:r>"
                "<w:r><w:object><v:shape id=\"3\"/><w:control w:name=\"CommandButton1_1\" w:shapeid=\"3\"/></w:object>"
                "</w:r>") +
                  "<w:p><w:pPr><w:numPr><w:numberingChange w:original=\"x\" w:id=\"1\"/></w:numPr>"
                  "<w:pPrChange w:id=\"1\" w:author=\"a\"><w:pPr/></w:pPrChange></w:pPr></w:p>",
              body.inner());
}

// The first reference keeps rId3, and every further one gets a relationship of its own, so that no
// two chart references share an id.
TEST_F(ContentPipelineTest, ChartsReferencedTwiceGetTheirOwnRelationships) {
    const auto charts =
        relationships("rId3", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
                      "/word/charts/chart1.xml");
    const std::string chart = "<w:r><w:drawing><c:chart r:id=\"rId3\"/></w:drawing></w:r>";
    Body body(pipelinePara(chart + chart + chart), docxtest::theOtherNamespaces);
    ASSERT_EQ(qv::ok, ContentPartMixin::fixMultiplyReferencedParts(charts, body.root, {}));
    // One relationship at the start and one for each of the two further references make three.
    // Checked with ASSERT because the next lines read elements 1 and 2.
    ASSERT_EQ(3u, charts->size());
    // The new ids are taken from the manager instead of being written down, so the test does not
    // depend on how they are formed, only on their order and on their being different.
    const std::string first = (*charts)[1]->id().value();
    const std::string second = (*charts)[2]->id().value();
    EXPECT_NE(first, second);
    EXPECT_EQ(pipelinePara(chart + "<w:r><w:drawing><c:chart r:id=\"" + first + "\"/></w:drawing></w:r>" +
                "<w:r><w:drawing><c:chart r:id=\"" + second + "\"/></w:drawing></w:r>"),
              body.inner());

    // A chart element without r:id cannot be resolved to a relationship and gives null rather than
    // being skipped.
    Body missing(pipelinePara("<w:r><w:drawing><c:chart/></w:drawing></w:r>"), docxtest::theOtherNamespaces);
    EXPECT_EQ(qv::null, ContentPartMixin::fixMultiplyReferencedParts(charts, missing.root, {}));
    qv::resetError();
}

} // namespace content_pipeline_test
