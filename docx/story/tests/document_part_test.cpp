// The main document part: its explanation into background, body and
// section properties, and three inputs merged block by block or word by
// word and packed.

#include "docx/story/document_part.h"

#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/tests/merge_options.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/sequence.h"
#include "orvek/object/xml_blob.h"

#include <boost/make_shared.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <regex>

namespace document_part_test {

using docx::DocumentPart;

const std::string theW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Text given as before lands between the root's start tag and w:body, which is where a test puts a
// background or a stray node. The root declares w15 because one test has a w15:footnoteColumns
// among its section properties.
std::string document(const std::string& body, const std::string& before = "") {
    return "<w:document xmlns:w='" + theW + "' xmlns:w15='http://schemas.microsoft.com/office/word/2012/wordml'>" +
           before + "<w:body>" + body + "</w:body></w:document>";
}

std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
std::string tbl(const std::string& a, const std::string& b) {
    return "<w:tbl><w:tr><w:tc>" + p(a) + "</w:tc><w:tc>" + p(b) + "</w:tc></w:tr></w:tbl>";
}
// The explanation test counts on exactly these four children: one header reference, two page
// settings and one w:cols. Changing them changes the sizes it expects.
const std::string theSectPr = "<w:sectPr><w:headerReference w:type='default' w:id='h'/><w:pgSz w:w='1'/>"
                              "<w:pgMar w:top='2'/><w:cols w:space='3'/></w:sectPr>";

// The handler reads its markup from the preset data, so a test needs no package around the part.
// Path and content type are those of the handler itself.
ooxml::PartSPtr mainPart(const std::string& text) {
    const ooxml::PartSPtr part =
        ooxml::PartPartial::Builder().set_path(DocumentPart::thePath).set_contentType(DocumentPart::theContentType).finalize();
    part->presetData(primitive::DataFactory::create(text));
    return part;
}

// The argument is the bare value of the option; the tests here use no, smart and all.
docx::MergeOptions configuration(const std::string& wordByWord) {
    return docxtest::mergeOptions("docx.merge.wordByWord=" + wordByWord);
}

// Agency, relationships, notes and metadata are passed as null pointers, so a test sees the
// handler with the document and the options alone. Each call makes its own context, so two
// handlers in one test share no context.
boost::shared_ptr<DocumentPart> makePart(const orvek::DocumentSPtr& document,
                                         const docx::MergeOptions& options = docx::MergeOptions()) {
    return boost::make_shared<DocumentPart>(document, boost::make_shared<docx::DocxDocumentContext>(options),
                                            orvek::TimeMergeAgencySPtr(), ooxml::RelationshipPartSPtr(),
                                            docx::EndnotesPartSPtr(), docx::FootnotesPartSPtr(),
                                            docx::DocxMetadataSPtr());
}

class DocumentPartTest : public ::testing::Test {
protected:
    // Fails a test that ends with an error report still pending. This is why a test that provokes
    // an error calls takeMessages() right after it.
    void TearDown() override {
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    // Takes the versions in the order base, leg1, leg2. The factory reads options at the moment it
    // makes a handler, so a test has to assign another mode before it calls this.
    ooxmltest::PartMerge merge(const std::string (&texts)[3]) {
        return ooxmltest::mergePart(
            DocumentPart::thePath->value(), DocumentPart::theContentType->value(), texts,
            [this](const orvek::DocumentSPtr& document) { return makePart(document, options); },
            [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
                // The downcast holds because the factory above makes DocumentPart handlers and
                // nothing else.
                return static_cast<DocumentPart&>(handler).explain(part, out);
            });
    }

    // Merges by whole blocks unless a test assigns another mode.
    docx::MergeOptions options = configuration("no");
};

// The merged part's body, without the declarations of the root.
std::string bodyOf(const std::string& text) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    std::string out;
    // Each child of the root is dumped on its own, so the root's tag stays out of the result. A
    // background, if there is one, would come before the body.
    for (xmlNode* child = root->children; child; child = child->next) {
        // The dump runs without formatting, so no added white space gets into the exact
        // comparisons. The content is copied into out before the buffer is freed.
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, doc.get(), child, 0, 0);
        out += reinterpret_cast<const char*>(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    // Keep the comparison readable.
    for (const std::string& declaration : {std::string(" xmlns:w=\"") + theW + "\""})
        for (std::size_t at; (at = out.find(declaration)) != std::string::npos;)
            out.erase(at, declaration.size());
    return out;
}

// The texts of the paragraphs of a body, each ended by "|".
std::string paragraphTexts(const std::string& body) {
    // The first alternative captures the text of a w:t with or without attributes; the second
    // matches a paragraph's end and leaves group 1 unmatched, which selects the bar below. After
    // w:t a space or the closing bracket must follow, so w:tbl, w:tc and w:tr don't match.
    static const std::regex piece("<w:t(?: [^>]*)?>([^<]*)</w:t>|</w:p>");
    std::string out;
    // Texts of neighbouring runs are joined without a separator: runs "one " and "two" in one
    // paragraph give "one two|". A test can so compare the words without fixing where the runs are
    // split.
    for (std::sregex_iterator it(body.begin(), body.end(), piece), end; it != end; ++it)
        out += (*it)[1].matched ? (*it)[1].str() : "|";
    return out;
}

// The group has fixed places: background, body, field set. A missing background leaves a null at
// place 0 and doesn't shift the others, and the later tests rely on that when they take the body
// from place 1.
TEST_F(DocumentPartTest, ExplainsBackgroundBodyAndFieldSet) {
    const auto part = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr out;
    ASSERT_EQ(qv::ok, part->explain(mainPart(document(p("a") + theSectPr, "<w:background w:color='FF0000'/>")), out))
        << ooxmltest::takeMessages();
    const orvek::GroupSPtr group = orvek::GroupPartial::downcast(out);
    ASSERT_EQ(3u, group->values().size());
    EXPECT_TRUE(group->values()[0]);
    const orvek::BlobSPtr body = orvek::BlobPartial::downcast(group->values()[1]);
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->properties().has(orvek::BlobPartial::EProperties::canonical())) << "a body is never settled whole";

    ASSERT_EQ(qv::ok, part->explain(mainPart(document(p("a"))), out));
    EXPECT_FALSE(orvek::GroupPartial::downcast(out)->values()[0]) << "no background";

    // Both rows put a stray node between the root's start and the body. The handler has to refuse
    // it with an error, since a node it merely skipped would be missing from the merged document
    // without notice.
    const struct {
        const char* name;
        std::string text;
        qv::ECode code;
    } rows[] = {
        {"an element other than background and body", document(p("a"), "<w:other/>"), qv::unexpected},
        {"a comment under the root", document(p("a"), "<!-- x -->"), qv::unexpected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, part->explain(mainPart(row.text), out));
        // Takes the report of the expected failure, so that it reaches neither the next row nor
        // the check in TearDown.
        ooxmltest::takeMessages();
    }
}

// Follows the explanation down two levels: the body becomes a sequence of blocks and its section
// properties, and these become a group of four. Of the three children of this body, the paragraph
// and the table count as blocks and w:sectPr has its own place.
TEST_F(DocumentPartTest, ExplainsTheBodyAndItsSectionProperties) {
    const auto part = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, part->explain(mainPart(document(p("a") + tbl("b", "c") + theSectPr)), group));
    const orvek::ObjectSPtr body = orvek::GroupPartial::downcast(group)->values()[1];
    orvek::ObjectSPtr explained;
    ASSERT_EQ(qv::ok, part->onExplainObject(body, explained)) << ooxmltest::takeMessages();
    const orvek::GroupSPtr bodyGroup = orvek::GroupPartial::downcast(explained);
    ASSERT_EQ(2u, bodyGroup->values().size());
    const orvek::SequenceSPtr sequence = orvek::SequencePartial::downcast(bodyGroup->values()[0]);
    EXPECT_EQ(2u, sequence->values().size()) << "the section properties are not content";
    // The descriptor is null with the mode no and set with the mode smart, which the second half
    // of the test checks on the same markup.
    EXPECT_FALSE(sequence->subsequenceDescriptor()) << "mode no merges blocks only";
    ASSERT_TRUE(bodyGroup->values()[1]);

    ASSERT_EQ(qv::ok, part->onExplainObject(bodyGroup->values()[1], explained)) << ooxmltest::takeMessages();
    const orvek::GroupSPtr sectPr = orvek::GroupPartial::downcast(explained);
    // The four places are the settings by key, the headers, the footers and the page settings.
    // Each child of theSectPr shows up in one of them: w:cols in the first, the header reference
    // in the second, w:pgSz and w:pgMar in the last.
    ASSERT_EQ(4u, sectPr->values().size());
    EXPECT_EQ(1u, orvek::DictionaryPartial::downcast(sectPr->values()[0])->pairs().size()) << "w:cols";
    EXPECT_EQ(1u, orvek::DictionaryPartial::downcast(sectPr->values()[1])->pairs().size()) << "one header";
    EXPECT_EQ(0u, orvek::DictionaryPartial::downcast(sectPr->values()[2])->pairs().size()) << "no footer";
    const auto page = orvek::ComplexBlobPartial::downcast(sectPr->values()[3]);
    // The page blob keeps a place for each setting it knows, so its size stays 4 although only two
    // are given; the absent ones are null.
    ASSERT_EQ(4u, page->blobs().size());
    EXPECT_TRUE(page->blobs()[0] && page->blobs()[1]);
    EXPECT_FALSE(page->blobs()[2] || page->blobs()[3]) << "no pgBorders, no pgNumType";

    // A document whose options ask for smart word-by-word merges.
    const auto smart = makePart(ooxmltest::makeDocument(), configuration("smart"));
    ASSERT_EQ(qv::ok, smart->explain(mainPart(document(p("a") + tbl("b", "c") + theSectPr)), group));
    ASSERT_EQ(qv::ok, smart->onExplainObject(orvek::GroupPartial::downcast(group)->values()[1], explained));
    EXPECT_TRUE(orvek::SequencePartial::downcast(orvek::GroupPartial::downcast(explained)->values()[0])
                    ->subsequenceDescriptor());

    // These mistakes surface at the last level only: the part and its body still explain without
    // error, and explaining the section properties fails. An empty message accepts any report,
    // because find("") returns 0 and never npos.
    const struct {
        const char* name;
        std::string sectPr;
        qv::ECode code;
        const char* message;
    } rows[] = {
        {"two default headers", "<w:sectPr><w:headerReference w:type='default'/><w:headerReference w:type='default'/>"
                                "</w:sectPr>", qv::notUnique, ""},
        {"a header reference without type", "<w:sectPr><w:headerReference/></w:sectPr>", qv::null, ""},
        {"two w:cols", "<w:sectPr><w:cols/><w:cols/></w:sectPr>", qv::notUnique,
         "settings key is not unique: key = w:cols"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(qv::ok, part->explain(mainPart(document(p("a") + row.sectPr)), group));
        ASSERT_EQ(qv::ok, part->onExplainObject(orvek::GroupPartial::downcast(group)->values()[1], explained));
        EXPECT_EQ(row.code, part->onExplainObject(orvek::GroupPartial::downcast(explained)->values()[1], explained));
        const std::string messages = ooxmltest::takeMessages();
        EXPECT_NE(std::string::npos, messages.find(row.message)) << messages;
    }
}

// The codes tell the caller how to go on. With qv::notInterested the handler leaves the object to
// someone else; with qv::unable it knows the object as its own but has no finer form for it.
TEST_F(DocumentPartTest, AnswersForItsOwnObjectsOnly) {
    const auto part = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr group;
    // The empty background is there so that place 0 of the group holds an object; without it the
    // row for the background would pass a null.
    ASSERT_EQ(qv::ok, part->explain(mainPart(document(p("a"), "<w:background/>")), group));
    // This refers into the group object, so the variable group must keep it alive and can't double
    // as the output of the calls below; they write to out.
    const auto& members = orvek::GroupPartial::downcast(group)->values();
    orvek::ObjectSPtr out;
    const orvek::ObjectSPtr foreign = orvek::XmlBlobPartial::Builder().finalize();
    const struct {
        const char* name;
        // Stored as a function so that the call runs inside the loop, under the trace of its own
        // row and just before its messages are taken.
        std::function<qv::ECode()> call;
        qv::ECode code;
    } rows[] = {
        {"the whole part is explained by the dispatch", [&] { return part->onExplainObject(group, out); },
         qv::notInterested},
        {"the background is merged whole", [&] { return part->onExplainObject(members[0], out); }, qv::unable},
        {"the field set merges by key", [&] { return part->onExplainObject(members[2], out); }, qv::unable},
        {"the field set is not packed here", [&] { return part->onPackObject(members[2], out); }, qv::notInterested},
        {"another part's object", [&] { return part->onExplainObject(foreign, out); }, qv::notInterested},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, row.call());
        ooxmltest::takeMessages();
    }

    // Another input's body reaches the base's handler only to be packed later.
    const auto other = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr otherGroup;
    ASSERT_EQ(qv::ok, other->explain(mainPart(document(p("b"))), otherGroup));
    const orvek::ObjectSPtr otherBody = orvek::GroupPartial::downcast(otherGroup)->values()[1];
    // With equal sources the two bodies can't be told apart by source, and the check is skipped.
    // With different ones the handler accepts the body with qv::ok but leaves out null.
    if (otherBody->source() != members[1]->source()) {
        EXPECT_EQ(qv::ok, part->onExplainObject(otherBody, out));
        EXPECT_FALSE(out);
    }
}

// Leg1 changes "one" and adds a paragraph after it; leg2 changes a table cell and removes "three".
// No block is touched by both, so all the edits appear together and the conflict count stays 0.
TEST_F(DocumentPartTest, MergesChangesOfBothLegsBlockByBlock) {
    const std::string base = document(p("one") + p("two") + tbl("c1", "c2") + p("three") + theSectPr);
    const std::string leg1 = document(p("ONE") + p("added") + p("two") + tbl("c1", "c2") + p("three") + theSectPr);
    const std::string leg2 = document(p("one") + p("two") + tbl("c1", "C2") + theSectPr);
    const ooxmltest::PartMerge merged = merge({base, leg1, leg2});
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    EXPECT_EQ(0u, merged.conflicts);
    EXPECT_EQ("<w:body>" + p("ONE") + p("added") + p("two") + tbl("c1", "C2") +
                  "<w:sectPr><w:headerReference w:type=\"default\" w:id=\"h\"/><w:pgSz w:w=\"1\"/><w:pgMar "
                  "w:top=\"2\"/><w:cols w:space=\"3\"/></w:sectPr></w:body>",
              bodyOf(merged.text));
}

// Both legs change the first block in mode no, so neither version can win. The test asks for a
// conflict and for both paragraphs, but leaves their order open.
TEST_F(DocumentPartTest, AParagraphChangedByBothLegsKeepsBothVersions) {
    const std::string base = document(p("one") + p("two") + theSectPr);
    const ooxmltest::PartMerge merged =
        merge({base, document(p("left") + p("two") + theSectPr), document(p("right") + p("two") + theSectPr)});
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    EXPECT_LT(0u, merged.conflicts);
    const std::string body = bodyOf(merged.text);
    EXPECT_NE(std::string::npos, body.find(p("left"))) << body;
    EXPECT_NE(std::string::npos, body.find(p("right"))) << body;
}

// Leg1 adds w:titlePg and w15:footnoteColumns, leg2 a footer reference, so no child is changed
// twice. All inputs have w:cols before w:pgSz and the result has them the other way round: the
// order comes from packing and not from an input.
TEST_F(DocumentPartTest, SectionPropertiesMergeByChildAndPackInSchemaOrder) {
    const std::string base = document(p("a") + "<w:sectPr><w:cols/><w:pgSz w:w='1'/></w:sectPr>");
    const std::string leg1 =
        document(p("a") + "<w:sectPr><w:cols/><w:pgSz w:w='1'/><w:titlePg/><w15:footnoteColumns/></w:sectPr>");
    const std::string leg2 =
        document(p("a") + "<w:sectPr><w:footerReference w:type='first' w:id='f'/><w:cols/><w:pgSz w:w='1'/>"
                          "</w:sectPr>");
    const ooxmltest::PartMerge merged = merge({base, leg1, leg2});
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    EXPECT_EQ("<w:body>" + p("a") +
                  "<w:sectPr><w:footerReference w:type=\"first\" w:id=\"f\"/><w:pgSz w:w=\"1\"/><w:cols/>"
                  "<w:titlePg/><w15:footnoteColumns/></w:sectPr></w:body>",
              bodyOf(merged.text));
}

// The legs edit the paragraphs around a PAGE field that is equal in all three versions. The field
// has to come out exactly as it went in, with its stored result 3.
TEST_F(DocumentPartTest, FieldResultsComeBackAfterTheMerge) {
    const std::string page = "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE "
                             "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3"
                             "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    const ooxmltest::PartMerge merged =
        merge({document(p("a") + page + p("b")), document(p("A") + page + p("b")), document(p("a") + page + p("B"))});
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    EXPECT_EQ("<w:body>" + p("A") + page + p("B") + "</w:body>", bodyOf(merged.text));
}

// With no w:sectPr in any version the place of the section properties is empty, and packing must
// not write an empty element for it.
TEST_F(DocumentPartTest, ABodyWithoutSectionPropertiesIsWrittenWithoutThem) {
    const ooxmltest::PartMerge merged =
        merge({document(p("a") + p("b")), document(p("A") + p("b")), document(p("a") + p("B"))});
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    EXPECT_EQ("<w:body>" + p("A") + p("B") + "</w:body>", bodyOf(merged.text));
}

// One paragraph of three runs, where leg1 changes the first word, leg2 the last, and the bold word
// between them stays. As whole blocks these would conflict; by words they merge with no conflict.
TEST_F(DocumentPartTest, AParagraphChangedByBothLegsMergesWordByWord) {
    const std::string bold = "<w:p><w:r><w:t xml:space=\"preserve\">one </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                             "<w:t>two</w:t></w:r><w:r><w:t xml:space=\"preserve\"> three four five six</w:t></w:r>"
                             "</w:p>";
    std::string leg1 = bold, leg2 = bold;
    // The search includes the space but only three characters are replaced, so "one " becomes "ONE
    // " and the run keeps its trailing space.
    leg1.replace(leg1.find("one "), 3, "ONE");
    leg2.replace(leg2.find("six"), 3, "SIX");
    for (const char* mode : {"smart", "all"}) {
        SCOPED_TRACE(mode);
        options = configuration(mode);
        const ooxmltest::PartMerge merged = merge({document(bold + p("seven") + theSectPr),
                                                   document(leg1 + p("seven") + theSectPr),
                                                   document(leg2 + p("seven") + theSectPr)});
        ASSERT_EQ(qv::ok, merged.code) << merged.report;
        EXPECT_EQ(0u, merged.conflicts);
        const std::string body = bodyOf(merged.text);
        // The words are compared as joined text because the merge may split runs at changed words.
        // Only the bold run is checked as markup.
        EXPECT_EQ("ONE two three four five SIX|seven|", paragraphTexts(body)) << body;
        // The bold word keeps its run properties; clean merges carry no marks.
        EXPECT_NE(std::string::npos, body.find("<w:r><w:rPr><w:b/></w:rPr><w:t>two</w:t></w:r>")) << body;
        EXPECT_EQ(std::string::npos, body.find("<w:ins")) << body;
        EXPECT_EQ(std::string::npos, body.find("<w:del")) << body;
        // The last match has to start exactly its own length before the end, which puts the
        // section properties behind the merged paragraphs as the last child of the body.
        EXPECT_EQ(body.size() - std::string("</w:sectPr></w:body>").size(), body.rfind("</w:sectPr></w:body>"));
    }
}

TEST_F(DocumentPartTest, ParagraphsWithoutTextFormMergeAsBlocks) {
    // A page break never becomes a line break: the paragraph merges whole,
    // and both legs' versions stay as a conflict.
    const std::string pageBreak = "<w:p><w:r><w:t>one two three</w:t><w:br w:type=\"page\"/></w:r></w:p>";
    std::string leg1 = pageBreak, leg2 = pageBreak;
    // Leg1 changes the first word and leg2 the last, which would merge without conflict by words.
    // A conflict therefore shows that the paragraph was merged as a block even though the mode is
    // smart.
    leg1.replace(leg1.find("one"), 3, "ONE");
    leg2.replace(leg2.find("three"), 5, "THREE");
    options = configuration("smart");
    const ooxmltest::PartMerge merged =
        merge({document(pageBreak + theSectPr), document(leg1 + theSectPr), document(leg2 + theSectPr)});
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    EXPECT_LT(0u, merged.conflicts);
    const std::string body = bodyOf(merged.text);
    // Leg1's version stands before leg2's, and neither mixes in a word of the other.
    EXPECT_EQ("ONE two three|one two THREE|", paragraphTexts(body)) << body;
    const std::regex pageBreaks("<w:br w:type=\"page\"/>");
    // Each of the two kept versions brings its own page break.
    EXPECT_EQ(2, std::distance(std::sregex_iterator(body.begin(), body.end(), pageBreaks), std::sregex_iterator()))
        << body;
}

} // namespace document_part_test
