// Fields and hyperlinks brought into the complex form, field delimiters,
// instruction and type read, delimiter properties scrubbed and the dirty
// flag.

#include "docx/part/field_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include "core/xml/xml_element.h"
#include "open_xml/object/relationship.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace field_normalisation_test {

using docxtest::Body;
using docx::FieldPartMixin;

std::string normalRun(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// The run properties stand before the delimiter, where the schema wants them; by default there are
// none, which is the form expected after scrubbing.
std::string fc(const std::string& type, const std::string& rPr = "") {
    return "<w:r>" + rPr + "<w:fldChar w:fldCharType=\"" + type + "\"/></w:r>";
}
std::string normalInstr(const std::string& text, const std::string& rPr = "") {
    return "<w:r>" + rPr + "<w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}
std::string normalField(const std::string& instruction, const std::string& result) {
    // The separator is written only when there is a result, so normalField("A", "") is just begin,
    // instruction and end. A field with a separator but no result has to be put together by hand.
    return fc("begin") + normalInstr(instruction) + (result.empty() ? "" : fc("separate") + result) + fc("end");
}

ooxml::RelationshipManagerSPtr links() {
    const auto manager = boost::make_shared<ooxml::RelationshipManager>();
    const auto add = [&](const char* id, const std::string& target) {
        ooxml::Relationship::Builder builder;
        builder.set_id(ooxml::RelationshipId(id))
            .set_type(ooxml::RelationshipTypeFactory::create(
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"))
            .set_targetPath(ooxml::PartPathFactory::create(target))
            .set_targetMode(ooxml::Relationship::ETargetMode::external());
        manager->push_back(builder.finalize());
    };
    add("rId1", "http://example.com/a");
    // The target holds quotation marks and a piece that looks like a tooltip switch. Copied
    // unescaped into the instruction, it would end the quoted argument early and add a switch.
    add("rId2", "http://example.com/say\"hi\" \\o \"x");
    return manager;
}

// The instruction moves into a run between the delimiters, and other attributes such as w:dirty
// are not carried over. A field without children gets no separator and leaves the run after it
// alone. Without an instruction there is nothing to build a field from, so the element stays as it
// is.
TEST(FieldNormalisationTest, SimpleFieldsBecomeComplex) {
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"with a result", "<w:p><w:fldSimple w:instr=\" PAGE \" w:dirty=\"true\">" + normalRun("3") + "</w:fldSimple></w:p>",
         "<w:p>" + normalField(" PAGE ", normalRun("3")) + "</w:p>"},
        {"without a result", "<w:p><w:fldSimple w:instr=\"DATE &amp; &lt;\"/>" + normalRun("x") + "</w:p>",
         "<w:p>" + fc("begin") + normalInstr("DATE &amp; &lt;") + fc("end") + normalRun("x") + "</w:p>"},
        {"without an instruction", "<w:p><w:fldSimple>" + normalRun("x") + "</w:fldSimple></w:p>",
         "<w:p><w:fldSimple>" + normalRun("x") + "</w:fldSimple></w:p>"},
        {"two in a row", "<w:p><w:fldSimple w:instr=\"A\"/><w:fldSimple w:instr=\"B\"/></w:p>",
         "<w:p>" + normalField("A", "") + normalField("B", "") + "</w:p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.in);
        ASSERT_EQ(qv::ok, FieldPartMixin::convertSimpleFieldsToComplex(body.doc, body.root));
        EXPECT_EQ(row.out, body.inner());
    }
}

TEST(FieldNormalisationTest, HyperlinksBecomeFieldsWithQuotedArguments) {
    const struct {
        const char* name;
        std::string in, out;
        qv::ECode code;
    } rows[] = {
        {"a target", "<w:p><w:hyperlink r:id=\"rId1\" w:history=\"1\">" + normalRun("a") + normalRun("b") + "</w:hyperlink></w:p>",
         "<w:p>" + normalField(" HYPERLINK \"http://example.com/a\" ", normalRun("a") + normalRun("b")) + "</w:p>", qv::ok},
        {"a tooltip and an anchor with quotation marks and backslashes",
         "<w:p><w:hyperlink r:id=\"rId1\" w:anchor=\"top\" w:tooltip=\"say &quot;x&quot; \\ y\">" + normalRun("a") +
             "</w:hyperlink></w:p>",
         "<w:p>" +
             normalField(" HYPERLINK \"http://example.com/a\" \\l \"top\" \\o \"say \\\"x\\\" \\\\ y\" ", normalRun("a")) +
             "</w:p>",
         qv::ok},
        {"a quotation mark in the target adds no switch",
         "<w:p><w:hyperlink r:id=\"rId2\">" + normalRun("a") + "</w:hyperlink></w:p>",
         "<w:p>" + normalField(" HYPERLINK \"http://example.com/say\\\"hi\\\" \\\\o \\\"x\" ", normalRun("a")) + "</w:p>",
         qv::ok},
        {"an anchor alone", "<w:p><w:hyperlink w:anchor=\"_Toc1\">" + normalRun("a") + "</w:hyperlink></w:p>",
         "<w:p>" + normalField(" HYPERLINK \\l \"_Toc1\" ", normalRun("a")) + "</w:p>", qv::ok},
        {"neither target nor anchor: the content stays",
         "<w:p>" + normalRun("0") + "<w:hyperlink w:history=\"1\">" + normalRun("a") + normalRun("b") + "</w:hyperlink></w:p>",
         "<w:p>" + normalRun("0") + normalRun("a") + normalRun("b") + "</w:p>", qv::ok},
        {"links nested and in sequence",
         "<w:hyperlink r:id=\"rId1\"><w:hyperlink w:anchor=\"x\">" + normalRun("a") + "</w:hyperlink></w:hyperlink>" +
             "<w:hyperlink r:id=\"rId1\"/>",
         normalField(" HYPERLINK \"http://example.com/a\" ", normalField(" HYPERLINK \\l \"x\" ", normalRun("a"))) +
             fc("begin") + normalInstr(" HYPERLINK \"http://example.com/a\" ") + fc("separate") + fc("end"),
         qv::ok},
        {"a missing relationship", "<w:p><w:hyperlink r:id=\"rId9\">" + normalRun("a") + "</w:hyperlink></w:p>", "",
         qv::null},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The markup uses the "r" prefix for relationship ids, so it has to be declared on the
        // body.
        Body body(row.in, docxtest::theOtherNamespaces);
        EXPECT_EQ(row.code, FieldPartMixin::convertHyperlinksToFields(links(), body.root));
        if (row.code != qv::ok) {
            // The message has to name the missing id. Taking it also clears the report, and the
            // body is not compared, as nothing is promised about it after a failure.
            EXPECT_NE(std::string::npos, docxtest::takeMessages().find("rId9"));
            continue;
        }
        EXPECT_EQ(row.out, body.inner());
    }
}

// The bold setting goes from each delimiter run and from an instruction that fills a single run.
// The instruction split into "A ", "B " and "C" keeps it on all three runs, and so does the
// ordinary run "y", which belongs to no field.
TEST(FieldNormalisationTest, DelimiterRunsAndSingleInstructionsLoseTheirProperties) {
    const std::string b = "<w:rPr><w:b/></w:rPr>";
    Body body("<w:p>" + fc("begin", b) + normalInstr("A ", b) + normalInstr("B ", b) + normalInstr("C", b) + fc("separate", b) + normalRun("x") +
              fc("end", b) + fc("begin", b) + normalInstr("PAGE", b) + fc("end", b) + "<w:r>" + b + "<w:t>y</w:t></w:r></w:p>");
    ASSERT_EQ(qv::ok, FieldPartMixin::scrubComplexFieldsProperties(body.doc, body.root));
    EXPECT_EQ("<w:p>" + fc("begin") + normalInstr("A ", b) + normalInstr("B ", b) + normalInstr("C", b) + fc("separate") + normalRun("x") +
                  fc("end") + fc("begin") + normalInstr("PAGE") + fc("end") + "<w:r>" + b + "<w:t>y</w:t></w:r></w:p>",
              body.inner());
}

// The n-th begin run of the body.
xmlNode* begin(const Body& body, int n) {
    int seen = 0;
    // The count rises only when a begin run is met, so n starts at 0 and follows document order:
    // of two nested fields the outer is 0 and the inner 1. Null comes back when the body has
    // fewer.
    for (xmlNode* node = body.root; node; node = xml::XmlElement::nextDocElement(node, body.root))
        if (FieldPartMixin::isFieldCharRun(body.w, node, "begin") && seen++ == n)
            return node;
    return nullptr;
}

// The delimiters are found in two ways, by searching from one begin run and by looking it up in an
// index built once for the whole body. Both must give the same code, nodes and tracked state. A
// field may end in a later paragraph, but begin and end must lie at the same depth: an end inside
// an insertion does not match a begin outside one.
TEST(FieldNormalisationTest, DelimitersInstructionAndType) {
    const struct {
        const char* name;
        std::string in;
        int which;
        qv::ECode code;
        std::string type;
        bool separate;
        docx::ETrackChangesType tracked;
    } rows[] = {
        {"a field", "<w:p>" + normalField("  MERGEFIELD  Name ", normalRun("x")) + "</w:p>", 0, qv::ok, "MERGEFIELD", true,
         docx::ETrackChangesType::no()},
        {"no instruction text", "<w:p>" + fc("begin") + fc("end") + "</w:p>", 0, qv::ok, "", false,
         docx::ETrackChangesType::no()},
        {"nested in the instruction: the outer delimiters lie past the inner field's",
         "<w:p>" + fc("begin") + normalInstr("IF ") + normalField("PAGE", normalRun("1")) + normalInstr(" = 1") + fc("separate") + normalRun("y") +
             fc("end") + "</w:p>",
         0, qv::ok, "IF", true, docx::ETrackChangesType::no()},
        {"the inner one", "<w:p>" + fc("begin") + normalInstr("IF ") + normalField("PAGE", normalRun("1")) + fc("end") + "</w:p>", 1,
         qv::ok, "PAGE", true, docx::ETrackChangesType::no()},
        {"ending in the next paragraph", "<w:p>" + fc("begin") + normalInstr("TOC") + fc("separate") + "</w:p><w:p>" +
                                             fc("end") + "</w:p>",
         0, qv::ok, "TOC", true, docx::ETrackChangesType::no()},
        {"inside an insertion", "<w:p><w:ins>" + normalField("PAGE", "") + "</w:ins></w:p>", 0, qv::ok, "PAGE", false,
         docx::ETrackChangesType::inserted()},
        {"ending at another depth", "<w:p>" + fc("begin") + normalInstr("TOC") + "</w:p><w:p><w:ins>" + fc("end") +
                                        "</w:ins></w:p>",
         0, qv::unexpected, "", false, docx::ETrackChangesType::no()},
        {"never ending", "<w:p>" + fc("begin") + normalInstr("TOC") + "</w:p>", 0, qv::unexpected, "", false,
         docx::ETrackChangesType::no()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.in);
        xmlNode* const start = begin(body, row.which);
        ASSERT_TRUE(start);
        docx::FieldDelimiters pass;
        // Building succeeds even for the rows whose field never ends or ends at another depth; the
        // error appears only when that field is looked up.
        ASSERT_EQ(qv::ok, pass.build(body.root));
        xmlNode* separate = nullptr;
        xmlNode* end = nullptr;
        docx::ETrackChangesType tracked;
        EXPECT_EQ(row.code, FieldPartMixin::detectMatchingDelimiters(start, separate, end, tracked));
        // Rows that expect a failure leave a report; it is cleared so that the indexed lookup
        // starts without one.
        qv::resetError();
        xmlNode* indexedSeparate = nullptr;
        xmlNode* indexedEnd = nullptr;
        docx::ETrackChangesType indexedTracked;
        EXPECT_EQ(row.code, pass.find(start, indexedSeparate, indexedEnd, indexedTracked));
        qv::resetError();
        // After a failure the nodes and the tracked state are not looked at, so nothing may be
        // relied on there.
        if (row.code != qv::ok)
            continue;
        EXPECT_EQ(separate, indexedSeparate);
        EXPECT_EQ(end, indexedEnd);
        EXPECT_TRUE(FieldPartMixin::isFieldCharRun(body.w, end, "end"));
        EXPECT_EQ(row.separate, separate != nullptr);
        EXPECT_EQ(row.tracked, tracked);
        EXPECT_EQ(row.tracked, indexedTracked);
        // Starts as "?" so that the row without instruction text proves that an empty type was
        // really written. The type is the first word of the instruction: "  MERGEFIELD  Name "
        // gives "MERGEFIELD".
        std::string type = "?";
        EXPECT_EQ(qv::ok, FieldPartMixin::getFieldType(start, type));
        EXPECT_EQ(row.type, type);
        EXPECT_EQ(qv::ok, FieldPartMixin::getFieldType(pass, start, type));
        EXPECT_EQ(row.type, type);
    }
}

// Nesting has a cap, and going past it must end with a message in both ways of finding delimiters.
TEST(FieldNormalisationTest, DeepNestingEndsWithAMessage) {
    std::string runs;
    // The begin runs are siblings in one paragraph, so the XML itself is flat; only the fields are
    // nested, each opened inside the one before and none closed.
    for (int i = 0; i < 100000; ++i)
        runs += fc("begin");
    Body body("<w:p>" + runs + "</w:p>");
    docx::FieldDelimiters pass;
    EXPECT_EQ(qv::unable, pass.build(body.root));
    EXPECT_NE(std::string::npos, docxtest::takeMessages().find("fields are nested too deeply"));
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
    docx::ETrackChangesType tracked;
    EXPECT_EQ(qv::unable, FieldPartMixin::detectMatchingDelimiters(begin(body, 0), separate, end, tracked));
    EXPECT_NE(std::string::npos, docxtest::takeMessages().find("fields are nested too deeply"));

    // At the cap itself the fields still match.
    std::string nested = normalInstr("PAGE");
    // Each round wraps what is there in one more pair, so three rounds would give three begins,
    // the instruction and three ends. The loop stops exactly at the allowed depth.
    for (std::size_t i = 0; i < FieldPartMixin::theMaxFieldDepth; ++i)
        nested = fc("begin") + nested + fc("end");
    Body deep("<w:p>" + nested + "</w:p>");
    // The same index object is built again over another body. The count below equals the cap, so
    // nothing of the earlier, failed build may remain in it.
    ASSERT_EQ(qv::ok, pass.build(deep.root));
    EXPECT_EQ(FieldPartMixin::theMaxFieldDepth, pass.begins().size());
    // The first begin run is the outermost, so its end must be the last run of the paragraph, past
    // all the inner ends.
    EXPECT_EQ(qv::ok, pass.find(pass.begins().front(), separate, end, tracked));
    EXPECT_EQ(deep.root->children->last, end);
}

// The type is read as a trimmed word but compared with its case: "CITATION x" and " INDEX " are
// spared, while "citation x" is marked. A field without an instruction is marked too.
TEST(FieldNormalisationTest, DirtyFlagSparesCitationAndIndex) {
    Body body("<w:p>" + normalField("CITATION x", "") + normalField(" INDEX ", "") + normalField("citation x", "") +
              normalField(" PAGE ", normalRun("1")) + fc("begin") + fc("end") + "</w:p>");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(qv::ok, FieldPartMixin::setAttributeDirty(body.w, begin(body, i)));
    const char* const dirty[] = {nullptr, nullptr, "true", "true", "true"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // These begin runs have no properties, so the delimiter is the run's first child.
        xmlNode* const fldChar = begin(body, i)->children;
        xmlChar* const value = xmlGetNsProp(fldChar, BAD_CAST "dirty", body.w->href);
        // A missing attribute reads as null, from which no string may be made, so both sides use
        // the word "(none)" for it.
        EXPECT_EQ(dirty[i] ? std::string(dirty[i]) : std::string("(none)"),
                  value ? std::string(reinterpret_cast<char*>(value)) : std::string("(none)"));
        xmlFree(value);
    }
    Body plain("<w:p>" + normalRun("x") + "</w:p>");
    // An ordinary run has no delimiter to carry the flag, so the call answers null and leaves a
    // report, which is cleared below.
    EXPECT_EQ(qv::null, FieldPartMixin::setAttributeDirty(plain.w, plain.root->children->children));
    qv::resetError();
}

// First a field is put together run by run in an empty paragraph; then the container is looked up
// for runs in the body, in a table cell and in a content control.
TEST(FieldNormalisationTest, RebuildRunsAndTopContainers) {
    Body body("<w:p/><w:tbl><w:tr><w:tc><w:p><w:ins>" + fc("begin") + "</w:ins></w:p></w:tc></w:tr></w:tbl>" +
              "<w:sdt><w:sdtContent><w:p>" + fc("end") + "</w:p></w:sdtContent></w:sdt>");
    std::vector<xmlNode*> runs;
    xmlNode* const paragraph = body.root->children;
    ASSERT_EQ(qv::ok, FieldPartMixin::appendFieldChar(paragraph, "begin", runs));
    // The instruction comes from another document with its own declaration of "w". In the output
    // it must use the namespace of the paragraph it joins; the markup compared below has no second
    // declaration.
    const xml::XmlDocSPtr other = xmltest::parse(std::string("<w:instrText xmlns:w=\"") + docxtest::theWordNamespace +
                                                 "\"> PAGE </w:instrText>");
    xmlNode* run = nullptr;
    ASSERT_EQ(qv::ok, FieldPartMixin::appendFieldInstrText(
                          paragraph, xml::XmlElementFactory::create(xmltest::root(other), other, xml::XmlObject::borrowed),
                          run));
    ASSERT_EQ(qv::ok, FieldPartMixin::appendFieldChar(paragraph, "end", runs));
    EXPECT_EQ("<w:p>" + fc("begin") + "<w:r><w:instrText> PAGE </w:instrText></w:r>" + fc("end") + "</w:p>",
              xmltest::markup(paragraph));
    // Only the delimiter runs are collected here; the instruction's run comes back through its own
    // argument, which is why there are two and not three.
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(paragraph->children, runs[0]);
    // A paragraph is not an instruction element, so it is refused and a report is left to clear.
    EXPECT_EQ(qv::unexpected, FieldPartMixin::appendFieldInstrText(
                                  paragraph, xml::XmlElementFactory::create(paragraph, body.doc, xml::XmlObject::borrowed),
                                  run));
    qv::resetError();

    // Starts as true so that the false below shows that the call wrote it.
    bool tracked = true;
    EXPECT_EQ(body.root, FieldPartMixin::findTopContainer(runs[0], tracked));
    EXPECT_FALSE(tracked);
    // Index 1, because the begin run appended to the first paragraph above is now number 0. The
    // search stops at the cell and does not go on to the body, and the insertion around the run
    // sets the tracked state.
    EXPECT_EQ(body.find("tc"), FieldPartMixin::findTopContainer(begin(body, 1), tracked));
    EXPECT_TRUE(tracked);
    xmlNode* const end = body.find("sdtContent")->children->children;
    EXPECT_EQ(body.find("sdtContent"), FieldPartMixin::findTopContainer(end, tracked));
    // The search starts from a run; given a paragraph it finds no container.
    EXPECT_EQ(nullptr, FieldPartMixin::findTopContainer(paragraph, tracked));
}

} // namespace field_normalisation_test
