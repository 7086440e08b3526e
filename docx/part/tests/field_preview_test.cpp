// Field results cut out before the merge and put back after it by the key
// of the field's instruction and its occurrence.

#include "docx/part/field_part-mixin.h"

#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/tests/merge_options.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "orvek/object/dictionary.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace field_preview_test {

using docx::FieldPartMixin;
using docxtest::Body;

// Round-trips small document bodies, built as markup strings, through FieldPartMixin. The
// fixture's extract cuts the field results out of a body and keys them by instruction and
// occurrence, and insert puts results back by those keys. Both change the body's tree in place and
// return its markup, so tests compare plain strings. A test may insert into the body it cut, or
// into another one whose fields have the same instructions. The fixture also demands that no error
// report is pending when a test ends, so a test that provokes an error has to take its messages
// first.
std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
std::string fldChar(const char* type) { return std::string("<w:r><w:fldChar w:fldCharType=\"") + type + "\"/></w:r>"; }
std::string previewInstr(const std::string& text) { return "<w:r><w:instrText>" + text + "</w:instrText></w:r>"; }
// The result is markup, not text, so callers wrap it with run() themselves. The instruction is
// plain text and keeps its blanks, which become part of the key.
std::string previewField(const std::string& instruction, const std::string& result) {
    return fldChar("begin") + previewInstr(instruction) + fldChar("separate") + result + fldChar("end");
}
std::string previewPara(const std::string& content) { return "<w:p>" + content + "</w:p>"; }

docx::MergeOptions previewConfiguration(bool dirty) {
    return docxtest::mergeOptions(std::string("docx.merge.addFieldDirtyFlag=") + (dirty ? "1" : "0"));
}

class FieldPreviewTest : public ::testing::Test {
protected:
    // A report left pending would reach the next test, so it is caught here, in the test that
    // caused it.
    void TearDown() override {
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    // Cuts the previews out of the body: the body without them, the keys.
    std::string extract(Body& body, docx::FieldKeyToPreviewMap& keyToPreview, docx::FieldNodePairs& pairs) {
        // Previews are first found by the node of their field's begin. That only helps within this
        // tree, so the next step turns them into keys that also work in another body.
        docx::FieldBeginToPreviewMap beginToPreview;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so can't
        // be used in a function that returns a string.
        EXPECT_EQ(qv::ok, FieldPartMixin::extractAllFieldPreviews(body.root, body.doc, beginToPreview))
            << docxtest::takeMessages();
        EXPECT_EQ(qv::ok, FieldPartMixin::makeKeyPreviewMap(beginToPreview, keyToPreview, pairs));
        return body.inner();
    }
    std::string insert(Body& body, const docx::FieldKeyToPreviewMap& keyToPreview) {
        // The context is made at each call, so a test that changes options before inserting gets
        // the changed ones.
        const auto context = boost::make_shared<docx::DocxDocumentContext>(options);
        EXPECT_EQ(qv::ok, FieldPartMixin::insertAllFieldPreviews(body.root, keyToPreview, context))
            << docxtest::takeMessages();
        return body.inner();
    }

    // With the flag off, insertion adds nothing to the field marks, and the markup can equal the
    // original exactly.
    docx::MergeOptions options = previewConfiguration(false);
};

TEST_F(FieldPreviewTest, ResultsLeaveAndComeBack) {
    // Each row gives the body, what must be left after the cut, and how many previews come out. In
    // the second row the middle paragraph goes entirely, while the last keeps its properties and
    // its end mark, which is enough to rebuild all three paragraphs. The last two rows cut
    // nothing: one field is a hyperlink, the other has no separate mark and so no result.
    const struct {
        const char* name;
        std::string body;
        std::string cut;
        std::size_t previews;
    } rows[] = {
        {"a page number in one run", previewPara(run("Page ") + previewField(" PAGE ", run("3"))),
         previewPara(run("Page ") + fldChar("begin") + previewInstr(" PAGE ") + fldChar("separate") + fldChar("end")), 1},
        {"a result over three paragraphs",
         previewPara(fldChar("begin") + previewInstr(" TOC ") + fldChar("separate") + run("a")) + previewPara(run("b")) +
             previewPara("<w:pPr><w:jc w:val=\"left\"/></w:pPr>" + run("c") + fldChar("end")),
         previewPara(fldChar("begin") + previewInstr(" TOC ") + fldChar("separate")) +
             previewPara("<w:pPr><w:jc w:val=\"left\"/></w:pPr>" + fldChar("end")),
         1},
        {"a hyperlink keeps its result", previewPara(previewField(" HYPERLINK \"x\" ", run("link"))),
         previewPara(previewField(" HYPERLINK \"x\" ", run("link"))), 0},
        {"a field without result", previewPara(fldChar("begin") + previewInstr(" DATE ") + fldChar("end")),
         previewPara(fldChar("begin") + previewInstr(" DATE ") + fldChar("end")), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.body);
        docx::FieldKeyToPreviewMap keyToPreview;
        docx::FieldNodePairs pairs;
        EXPECT_EQ(row.cut, extract(body, keyToPreview, pairs));
        EXPECT_EQ(row.previews, keyToPreview.size());
        // There is one node pair for each keyed preview, so fields that were skipped appear in
        // neither collection.
        EXPECT_EQ(row.previews, pairs.size());
        // The body is still cut at this point, so getting the original markup back shows that
        // paragraph breaks and properties return with the text.
        EXPECT_EQ(row.body, insert(body, keyToPreview));
    }
}

TEST_F(FieldPreviewTest, FieldsWithOneInstructionKeepTheirOwnResults) {
    const std::string captions =
        previewPara(previewField(" SEQ Figure ", run("1"))) + previewPara(previewField(" SEQ Figure ", run("2"))) + previewPara(previewField(" SEQ Figure ", run("3")));
    Body body(captions);
    docx::FieldKeyToPreviewMap keyToPreview;
    docx::FieldNodePairs pairs;
    extract(body, keyToPreview, pairs);
    // The three instructions are identical, so three entries mean that the occurrence is what
    // keeps the keys apart. Without it they would fall together into one.
    EXPECT_EQ(3u, keyToPreview.size());

    // Through the field set, as the merge carries them.
    orvek::XmlBlob::Builder preview;
    orvek::DictionaryPartial::Builder previews;
    ASSERT_EQ(qv::ok, FieldPartMixin::getFieldPreviewSet(keyToPreview, preview, previews));
    // The builder has to be finalized before the previews can be read back as a dictionary.
    const orvek::DictionarySPtr dictionary = previews.finalize();
    EXPECT_EQ(3u, dictionary->pairs().size());
    docx::FieldKeyToPreviewMap merged;
    ASSERT_EQ(qv::ok, FieldPartMixin::getFieldPreviewMap(dictionary, merged));
    // Insertion uses the map read back from the dictionary and not the first one, so a key or
    // result lost on the way would show up here.
    EXPECT_EQ(captions, insert(body, merged));
}

// Tracked changes show a field in more than one version. Each gets the
// result of its number among the fields that accepting the changes leaves
// (plain and inserted ones) or, in a deletion, that rejecting them leaves
// (plain and deleted ones); one without a result of its own number, as both
// versions of a conflict are, takes the last one before it.
TEST_F(FieldPreviewTest, FieldsInTrackedChangesGetTheResultsOfTheirVersion) {
    const auto caption = [](const std::string& number) {
        return previewPara(previewField(" SEQ Figure ", run(number)));
    };
    // A caption without its result, each run inside its own mark.
    const auto marked = [](const std::string& mark) {
        // Attributes are the same for every mark, because the fields are told apart by their
        // position and not by the mark's id.
        const std::string open = "<w:" + mark + " w:id=\"1\" w:author=\"a\" w:date=\"d\">";
        const std::string close = "</w:" + mark + ">";
        // Nothing stands between separate and end, which is the state a body is in after its
        // results were cut. An empty mark gives plain runs.
        std::string runs;
        for (const std::string& one :
             {fldChar("begin"), previewInstr(" SEQ Figure "), fldChar("separate"), fldChar("end")})
            runs += mark.empty() ? one : open + one + close;
        return previewPara(runs);
    };
    // In the first row the accepted fields are plain, inserted, plain and take 1, 2, 3, while the
    // rejected ones are plain, deleted, plain, so the deleted field takes 2 as well. In the second
    // row three fields count as accepted but the base has only two results, so the third field
    // repeats the 2.
    const struct {
        const char* name;
        std::string base;
        std::string merged;
        std::string accepted;
        const char* deleted; // the deleted result, when there is one
    } rows[] = {
        {"a caption deleted and inserted again", caption("1") + caption("2") + caption("3"),
         marked("") + marked("del") + marked("ins") + marked(""), "123", "<w:delText>2</w:delText>"},
        {"a caption in both versions of a conflict", caption("1") + caption("2"),
         marked("") + marked("ins") + marked("ins"), "122", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body base(row.base);
        docx::FieldKeyToPreviewMap keyToPreview;
        docx::FieldNodePairs pairs;
        extract(base, keyToPreview, pairs);
        Body merged(row.merged);
        // The results come from the base and go into a different body, so they can only be matched
        // by key, not by node.
        const std::string out = insert(merged, keyToPreview);
        EXPECT_EQ(row.accepted, docxtest::textOf(merged.root, true)) << out;
        if (row.deleted) {
            // A deleted result has to be written as w:delText, not as the w:t it was cut out with.
            EXPECT_NE(std::string::npos, out.find(row.deleted)) << out;
        }
    }
}

TEST_F(FieldPreviewTest, KeysReadInstructionsFormDataAndNestedFields) {
    Body body(previewPara(fldChar("begin") + previewInstr("IF ") + previewField(" PAGE ", run("1")) + previewInstr(" = 1") +
                "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"x\"/></w:ffData></w:fldChar></w:r>" +
                fldChar("end") + fldChar("separate") + run("r") + fldChar("end")));
    // The first child of the first paragraph. Delimiters are given as the runs that hold the field
    // characters, not as the w:fldChar elements.
    xmlNode* const begin = body.root->children->children;
    docx::FieldDelimiters fields;
    // The delimiters are collected from the whole tree first, as both the matching and the key
    // read them.
    ASSERT_EQ(qv::ok, fields.build(body.root));
    xmlNode *separate = nullptr, *end = nullptr;
    ASSERT_EQ(qv::ok, FieldPartMixin::matchDelimiters(fields, begin, separate, end));
    // The match must pass over the ends of the two nested fields and stop at the paragraph's last
    // run.
    EXPECT_EQ(body.root->children->last, end);
    std::string key;
    ASSERT_EQ(qv::ok, FieldPartMixin::getFieldKey(fields, begin, end, key));
    // Instruction texts are joined in document order across the nesting. The two blanks after PAGE
    // are the end of " PAGE " and the start of " = 1". The results "1" and "r" stay out of the
    // key, so a recalculated field still finds its entry. Form data follows as markup after the
    // two semicolons.
    EXPECT_EQ("IF << PAGE  = 1;;<w:ffData><w:name w:val=\"x\"/></w:ffData>>>", key);
}

TEST_F(FieldPreviewTest, DirtyFlagsAndRefusals) {
    // Set before insert(), which reads the options when it builds its context.
    options = previewConfiguration(true);
    Body body(previewPara(previewField(" PAGE ", run("1")) + previewField(" CITATION x ", run("c")) + previewField(" citation ", run("d"))));
    docx::FieldKeyToPreviewMap keyToPreview;
    docx::FieldNodePairs pairs;
    extract(body, keyToPreview, pairs);
    const std::string out = insert(body, keyToPreview);
    std::size_t dirty = 0;
    // Moving on by one character after a hit keeps the search from finding the same mark again.
    for (std::size_t at = 0; (at = out.find("w:dirty=\"true\"", at)) != std::string::npos; ++at)
        ++dirty;
    EXPECT_EQ(2u, dirty) << out;

    std::string nested;
    // Each round wraps the fields so far into the instruction part of a new one. Counting from 0
    // up to and including the cap gives one field more than it allows: a cap of 2 would give 3.
    for (std::size_t depth = 0; depth <= FieldPartMixin::theMaxFieldDepth; ++depth)
        nested = fldChar("begin") + previewInstr("IF ") + nested + fldChar("separate") + run("r") + fldChar("end");
    // In the last row the separate mark sits inside w:ins while begin, result and end are children
    // of the paragraph, so the result has no clean boundary among siblings.
    const struct {
        const char* name;
        std::string body;
        qv::ECode code;
    } rows[] = {
        {"a field without end", previewPara(fldChar("begin") + previewInstr("PAGE") + fldChar("separate")), qv::unexpected},
        {"fields nested deeper than the cap", previewPara(nested), qv::unable},
        {"a result inside a tracked change",
         previewPara(fldChar("begin") + previewInstr("PAGE") + "<w:ins w:id=\"1\" w:author=\"a\" w:date=\"d\">" + fldChar("separate") +
           "</w:ins>" + run("1") + fldChar("end")),
         qv::unexpected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body bad(row.body);
        docx::FieldBeginToPreviewMap beginToPreview;
        EXPECT_EQ(row.code, FieldPartMixin::extractAllFieldPreviews(bad.root, bad.doc, beginToPreview));
        // Takes the expected report away, as TearDown would otherwise fail the test.
        docxtest::takeMessages();
    }
}

} // namespace field_preview_test
