// The cleaning of slide trees: the purification rules, emptied date-time
// field previews, identifiers renewed at every save settled by place and
// joined runs, and versions that differ only in such markup comparing
// equal afterwards.

#include "pptx/part/handout_master_part.h"
#include "pptx/part/notes_master_part.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_part.h"

#include "core/xml/xml_node.h"
#include "open_xml/part/tests/part_test_support.h"

#include <libxml/tree.h>

#include <regex>
#include <set>

namespace slide_cleaning_test {

// Starts with a space so that it can follow a tag name directly. With both prefixes bound at the
// root, the fragments in the tests and their expected markup need no declarations of their own.
const std::string theNamespaces = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                                  " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// A slide whose one text body holds the paragraph children.
std::string slide(const std::string& paragraph, const std::string& root = "p:sld") {
    // The root name goes into both the opening and the closing tag. The shape below it stays the
    // same for every kind of part, so one paragraph can be run through the different cleanings.
    return "<" + root + theNamespaces + "><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/><a:p>" + paragraph +
           "</a:p></p:txBody></p:sp></p:spTree></p:cSld></" + root + ">";
}

// Dumps the children one by one and joins the results, which leaves the parent's own tag out of
// the comparison. A null node gives an empty string, just as a node without children does.
std::string markupOfChildren(xmlNode* node) {
    std::string out;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        std::string one;
        EXPECT_EQ(qv::ok, xml::XmlNode::dump(child, xml::XmlNode::compact, 0, one));
        out += one;
    }
    return out;
}

// Walks down through first children and steps sideways only at bodyPr: sld, cSld, spTree, sp,
// txBody, bodyPr, then p. Names are compared without their prefix. The walk ends with null where a
// first child is missing, so it suits trees whose text body comes first, not those of framedSlide.
xmlNode* paragraphOf(const xml::XmlDocSPtr& doc) {
    xmlNode* node = xmlDocGetRootElement(doc.get());
    while (node && !xmlStrEqual(node->name, BAD_CAST "p"))
        node = xmlStrEqual(node->name, BAD_CAST "bodyPr") ? node->next : node->children;
    return node;
}

// The paragraph's children after the slide's cleaning.
std::string cleaned(const std::string& paragraph) {
    // The document owns the nodes and has to outlive the dump below; the string returned no longer
    // depends on it.
    const xml::XmlDocSPtr doc = ooxmltest::parse(slide(paragraph));
    EXPECT_EQ(qv::ok, pptx::SlidePart::preprocessContent(xmlDocGetRootElement(doc.get())))
        << ooxmltest::takeMessages();
    return markupOfChildren(paragraphOf(doc));
}

TEST(SlideCleaningTest, RulesOfTheCleaning) {
    const std::string t = "<a:t>x</a:t>";
    // Each row is parsed into a tree of its own, so the numbering starts again and the first field
    // gets this id whatever id the row gave it.
    const std::string first = pptx::SlideTreeMixin::fieldId(0);
    // Some rows show rules building on each other. In the row on runs that differ only in
    // language, lang and dirty="0" go first, which empties both rPr elements; these are dropped,
    // and only then are the runs alike and joined into "Hello". Expected markup is compared as
    // text, so the order of attributes matters.
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"rPr with only lang and dirty=0 disappears", "<a:r><a:rPr lang=\"en-US\" dirty=\"0\"/>" + t + "</a:r>",
         "<a:r>" + t + "</a:r>"},
        {"rPr with lang and bold keeps only bold", "<a:r><a:rPr lang=\"de-DE\" b=\"1\"/>" + t + "</a:r>",
         "<a:r><a:rPr b=\"1\"/>" + t + "</a:r>"},
        {"err=1 goes, err=0 stays", "<a:r><a:rPr err=\"1\" b=\"1\"/>" + t + "</a:r><a:r><a:rPr err=\"0\"/>" + t +
                                        "</a:r>",
         "<a:r><a:rPr b=\"1\"/>" + t + "</a:r><a:r><a:rPr err=\"0\"/>" + t + "</a:r>"},
        {"dirty and smtClean 1 stay", "<a:r><a:rPr dirty=\"1\" smtClean=\"1\"/>" + t + "</a:r>",
         "<a:r><a:rPr dirty=\"1\" smtClean=\"1\"/>" + t + "</a:r>"},
        {"dirty and smtClean 0 go from any element", "<a:pPr algn=\"ctr\" dirty=\"0\"/><a:endParaRPr smtClean=\"0\" b=\"1\"/>",
         "<a:pPr algn=\"ctr\"/><a:endParaRPr b=\"1\"/>"},
        {"lang on endParaRPr goes, and the empty element with it", "<a:endParaRPr lang=\"en-US\" dirty=\"0\"/>", ""},
        {"lang on another DrawingML element stays", "<a:pPr><a:defRPr lang=\"en-US\"/></a:pPr>",
         "<a:pPr><a:defRPr lang=\"en-US\"/></a:pPr>"},
        {"an empty pPr goes", "<a:pPr/>" "<a:r>" + t + "</a:r>", "<a:r>" + t + "</a:r>"},
        {"a date-time field keeps an empty text",
         "<a:fld id=\"{1}\" type=\"datetimeFigureOut\"><a:rPr lang=\"en-US\"/><a:t>1/5/2012</a:t></a:fld>",
         "<a:fld id=\"" + first + "\" type=\"datetimeFigureOut\"><a:t/></a:fld>"},
        {"another field keeps its text", "<a:fld id=\"{2}\" type=\"slidenum\"><a:t>3</a:t></a:fld>",
         "<a:fld id=\"" + first + "\" type=\"slidenum\"><a:t>3</a:t></a:fld>"},
        {"the field type is compared exactly", "<a:fld id=\"{3}\" type=\"DateTimeFigureOut\"><a:t>1</a:t></a:fld>",
         "<a:fld id=\"" + first + "\" type=\"DateTimeFigureOut\"><a:t>1</a:t></a:fld>"},
        {"runs with equal formatting join",
         "<a:r><a:rPr b=\"1\"/><a:t>Hel</a:t></a:r><a:r><a:rPr b=\"1\"/><a:t>lo</a:t></a:r>",
         "<a:r><a:rPr b=\"1\"/><a:t>Hello</a:t></a:r>"},
        {"runs that differ only in language join",
         "<a:r><a:rPr lang=\"en-US\"/><a:t>Hel</a:t></a:r><a:r><a:rPr lang=\"de-DE\" dirty=\"0\"/><a:t>lo</a:t></a:r>",
         "<a:r><a:t>Hello</a:t></a:r>"},
        {"runs with different formatting stay apart",
         "<a:r><a:rPr b=\"1\"/><a:t>Hel</a:t></a:r><a:r><a:rPr i=\"1\"/><a:t>lo</a:t></a:r>",
         "<a:r><a:rPr b=\"1\"/><a:t>Hel</a:t></a:r><a:r><a:rPr i=\"1\"/><a:t>lo</a:t></a:r>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.out, cleaned(row.in));
    }
}

// Takes the cleaning as a function pointer so that all part kinds share the same steps. EXPECT is
// used because the fatal ASSERT forms cannot stand in a function that returns a value.
unsigned long long cleanedChecksum(const std::string& text, qv::ECode (*clean)(xmlNode*)) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    EXPECT_EQ(qv::ok, clean(xmlDocGetRootElement(doc.get()))) << ooxmltest::takeMessages();
    unsigned long long checksum = 0;
    EXPECT_EQ(qv::ok, xml::XmlNode::getChecksum(xmlDocGetRootElement(doc.get()), checksum));
    return checksum;
}

TEST(SlideCleaningTest, VersionsDifferingOnlyInNoiseCompareEqual) {
    const std::string plain = "<a:r><a:rPr b=\"1\"/><a:t>Hello</a:t></a:r>"
                              "<a:fld id=\"{1}\" type=\"datetimeFigureOut\"><a:t>1/5/2012</a:t></a:fld>";
    // Cleans down to the same tree as plain: the empty pPr goes, both runs are left with b="1" and
    // join into "Hello", the field loses its rPr and its date and takes the first field id, and
    // endParaRPr is empty without lang and dirty. The field in plain is renumbered and emptied
    // too, so neither side is compared as written.
    const std::string noisy = "<a:pPr/><a:r><a:rPr lang=\"en-US\" b=\"1\" dirty=\"0\"/><a:t>Hel</a:t></a:r>"
                              "<a:r><a:rPr lang=\"de-DE\" b=\"1\" err=\"1\" smtClean=\"0\"/><a:t>lo</a:t></a:r>"
                              "<a:fld id=\"{7D1E2A3B-0C4D-4E5F-8A6B-7C8D9E0F1A2B}\" type=\"datetimeFigureOut\">"
                              "<a:rPr lang=\"en-US\"/>"
                              "<a:t>6/7/2013</a:t></a:fld><a:endParaRPr lang=\"en-US\" dirty=\"0\"/>";
    // Differs in content the cleaning must keep: another text, and no field. Without this case, a
    // checksum that came out the same for any tree would pass.
    const std::string changed = "<a:r><a:rPr b=\"1\"/><a:t>Hello!</a:t></a:r>";
    typedef qv::ECode (*Clean)(xmlNode*);
    const struct {
        const char* root;
        Clean clean;
    } kinds[] = {
        {"p:sld", &pptx::SlidePart::preprocessContent},
        {"p:notes", &pptx::NotesSlidePart::preprocessContent},
        {"p:sldLayout", &pptx::SlideLayoutPart::preprocessContent},
        {"p:notesMaster", &pptx::NotesMasterPart::preprocessContent},
        {"p:handoutMaster", &pptx::HandoutMasterPart::preprocessContent},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.root);
        // Computed anew for each kind, because the root element's name differs from one kind to
        // the next.
        const unsigned long long expected = cleanedChecksum(slide(plain, kind.root), kind.clean);
        EXPECT_EQ(expected, cleanedChecksum(slide(noisy, kind.root), kind.clean));
        EXPECT_NE(expected, cleanedChecksum(slide(changed, kind.root), kind.clean));
    }
}

// A graphic frame with its modification mark, then a text body with the
// paragraph.
std::string framedSlide(const std::string& modId, const std::string& paragraph) {
    // The mark sits deep in the frame's extension list and declares its prefix on its own element,
    // so it can be found neither at the top level nor through a declaration at the root.
    return "<p:sld" + theNamespaces + "><p:cSld><p:spTree><p:graphicFrame><p:nvGraphicFramePr>"
           "<p:cNvPr id=\"4\" name=\"Table 3\"><a:extLst><a:ext uri=\"{D42A27DB-BD31-4B8C-83A1-F6EECF244321}\">"
           "<p14:modId xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" val=\"" +
           modId + "\"/></a:ext></a:extLst></p:cNvPr></p:nvGraphicFramePr></p:graphicFrame><p:sp><p:txBody>"
           "<a:bodyPr/><a:p>" + paragraph + "</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

// Field ids and modification marks are drawn anew at every save by some
// programs: the cleaning numbers them by their place, so that saves that
// differ only there compare equal, and every field keeps a GUID of its own.
TEST(SlideCleaningTest, IdentifiersRenewedAtEverySaveAreSettled) {
    const std::string one = pptx::SlideTreeMixin::fieldId(0);
    const std::string two = pptx::SlideTreeMixin::fieldId(1);
    const std::string three = pptx::SlideTreeMixin::fieldId(2);
    // The first row gives two fields the same id "{5}" and a third a proper GUID; they come out
    // with the ids for 0, 1 and 2, so the old value plays no part. An id that was missing is added
    // behind the existing attributes, hence type before id in the expected markup. Marks count
    // from 1, not 0: 3641139387 becomes 1 and 12 becomes 2.
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"fields numbered in order, whatever their ids",
         "<a:fld id=\"{5}\" type=\"slidenum\"><a:t>2</a:t></a:fld><a:fld id=\"{5}\" type=\"footer\"/>"
         "<a:fld id=\"{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}\" type=\"slidenum\"/>",
         "<a:fld id=\"" + one + "\" type=\"slidenum\"><a:t>2</a:t></a:fld><a:fld id=\"" + two +
             "\" type=\"footer\"/><a:fld id=\"" + three + "\" type=\"slidenum\"/>"},
        {"a field without an id gets one", "<a:fld type=\"slidenum\"/>",
         "<a:fld type=\"slidenum\" id=\"" + one + "\"/>"},
        {"fld and modId of other namespaces stay",
         "<x:fld xmlns:x=\"urn:x\" id=\"{1}\"/><x:modId xmlns:x=\"urn:x\" val=\"7\"/>",
         "<x:fld xmlns:x=\"urn:x\" id=\"{1}\"/><x:modId xmlns:x=\"urn:x\" val=\"7\"/>"},
        {"modification marks numbered from 1",
         "<p14:modId xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" val=\"3641139387\"/>"
         "<p14:modId xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" val=\"12\"/>",
         "<p14:modId xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" val=\"1\"/>"
         "<p14:modId xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" val=\"2\"/>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.out, cleaned(row.in));
    }

    std::set<std::string> ids;
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    // Tries far more numbers than the rows above need, to show that the ids keep their form and do
    // not repeat as the number grows. The second member of insert's result is false when the id
    // was already in the set.
    for (std::size_t n = 0; n < 1000; ++n) {
        const std::string id = pptx::SlideTreeMixin::fieldId(n);
        EXPECT_TRUE(std::regex_match(id, guid)) << id;
        EXPECT_TRUE(ids.insert(id).second) << id;
    }

    const auto checksum = [](const std::string& text) {
        return cleanedChecksum(text, &pptx::SlidePart::preprocessContent);
    };
    const std::string field = "<a:fld id=\"{0C6D8E1F-2A3B-4C5D-9E6F-7A8B9C0D1E2F}\" type=\"slidenum\"><a:t>1</a:t></a:fld>";
    const std::string otherField = "<a:fld id=\"{F1E2D3C4-B5A6-4978-8695-A4B3C2D1E0F9}\" type=\"slidenum\"><a:t>1</a:t></a:fld>";
    // The two slides differ in the mark and in the field's GUID only. Cleaning turns both marks
    // into 1 and both GUIDs into the first field id, so the checksums agree.
    EXPECT_EQ(checksum(framedSlide("1306347264", field)), checksum(framedSlide("2861034498", otherField)));
    // Both copies of the field start out with one id and are numbered apart, and the additional
    // field still counts as a change.
    EXPECT_NE(checksum(framedSlide("1306347264", field)), checksum(framedSlide("1306347264", field + field)));
}

TEST(SlideCleaningTest, DrawingMlDeclaredBelowTheRootIsCleanedToo) {
    // A valid slide without DrawingML at its root is no failure.
    const xml::XmlDocSPtr bare = ooxmltest::parse(
        "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree/>"
        "</p:cSld></p:sld>");
    EXPECT_EQ(qv::ok, pptx::SlidePart::preprocessContent(xmlDocGetRootElement(bare.get())))
        << ooxmltest::takeMessages();

    // The DrawingML prefix is bound at the text body, so a cleaning that looked for the namespace
    // at the root alone would leave this field as it is. The paragraph is the body's first child
    // here, and paragraphOf reaches it without passing a bodyPr.
    const xml::XmlDocSPtr doc = ooxmltest::parse(
        "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
        "<p:sp><p:txBody xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:p>"
        "<a:fld id=\"{1}\" type=\"datetimeFigureOut\"><a:rPr lang=\"en-US\"/><a:t>1/5/2012</a:t></a:fld>"
        "</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>");
    ASSERT_EQ(qv::ok, pptx::SlidePart::preprocessContent(xmlDocGetRootElement(doc.get())))
        << ooxmltest::takeMessages();
    EXPECT_EQ("<a:fld id=\"" + pptx::SlideTreeMixin::fieldId(0) + "\" type=\"datetimeFigureOut\"><a:t/></a:fld>",
              markupOfChildren(paragraphOf(doc)));
}

TEST(SlideCleaningTest, NullTreeIsRefused) {
    EXPECT_EQ(qv::null, pptx::SlidePart::preprocessContent(nullptr));
    // The refusal was expected, so the error it recorded is cleared and not left behind for later
    // tests.
    qv::resetError();
}

} // namespace slide_cleaning_test
