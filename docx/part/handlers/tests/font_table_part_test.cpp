// Font tables merged font by font: fonts sorted by name, children in schema
// order, conflicting children settled by their kind or refused.

#include "docx/part/handlers/font_table_part.h"
#include "docx/part/handlers/glossary_font_table_part.h"

#include "docx/part/handlers/tests/handler_test_support.h"
#include "open_xml/part/part.h"

#include <boost/make_shared.hpp>

namespace font_table_part_test {

using docx::FontTablePart;

// The three versions handed to the merge carry this one content type; the glossary test at the end
// takes it from FontTablePart::theContentType.
const char theFontType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml";

// Neither argument is escaped: `name` lands inside single quotes, so it must hold no apostrophe,
// ampersand or angle bracket. `children` is raw markup that can use the prefixes declared by
// wordPart, since the fonts are placed under its root.
std::string font(const std::string& name, const std::string& children) {
    return "<w:font w:name='" + name + "'>" + children + "</w:font>";
}

// The array order is fixed: fonts[0] is the common base, fonts[1] leg 1 and fonts[2] leg 2. The
// tests below depend on it when they say which side made a change.
ooxmltest::PartMerge mergeFonts(const std::string (&fonts)[3], const char* path = "/word/fontTable.xml") {
    const std::string texts[3] = {docxtest::wordPart("fonts", fonts[0]), docxtest::wordPart("fonts", fonts[1]),
                                  docxtest::wordPart("fonts", fonts[2])};
    // Copied into a string that the lambda captures by value, so a handler can be made at any time
    // without relying on the caller's pointer. The lambda builds a new handler per call, with null
    // relationships.
    const std::string partPath = path;
    return docxtest::mergeWith<FontTablePart>(path, theFontType, texts, [partPath](const orvek::DocumentSPtr& d) {
        return boost::make_shared<FontTablePart>(d, ooxml::PartPathFactory::create(partPath),
                                                 ooxml::RelationshipPartSPtr());
    });
}

// The children of the merged font of that name, with their w:val; "missing"
// when the font is not there.
std::string fontChildren(const std::string& text, const std::string& name) {
    // `doc` has to outlive `found`, because the node belongs to the parsed document.
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    xmlNode* found = docxtest::findByAttribute(doc, "name", name);
    // A font that is there but has no element children gives an empty string, which keeps it apart
    // from "missing".
    return found ? docxtest::childNamesOf(found, "val") : "missing";
}

// Leg 1 adds Zeta before Beta behind Arial, and leg 2 puts Alpha in front of it. The expected
// order Alpha, Arial, Beta, Zeta stands in none of the inputs, so it can't come from copying one
// of them.
TEST(FontTablePartTest, FontsAreWrittenByNameWhateverTheirInputOrder) {
    const std::string arial = font("Arial", "<w:charset w:val='00'/>");
    const ooxmltest::PartMerge merge =
        mergeFonts({arial, arial + font("Zeta", "") + font("Beta", ""), font("Alpha", "") + arial});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ("font=Alpha font=Arial font=Beta font=Zeta", docxtest::childNames(merge.text, "name"));
}

TEST(FontTablePartTest, ConflictingChildrenAreSettledByTheirKind) {
    // The children are given as base, leg 1, leg 2. How `written` is compared depends on `code`:
    // the whole child list on success, a part of the report on failure.
    struct Row {
        const char* name;
        const char* children[3];
        qv::ECode code;
        const char* written; // the merged Arial's children, or the failure's message
    };
    // In the first row the panose1 values end in 04, 05 and 06, so both legs differ from the base
    // and the result is twenty zeros. In the second row leg 1 holds the zeros and leg 2's value
    // ending in 06 wins, although both changed it. An unchanged sig shows as a bare name because
    // it has no w:val; in the fourth row its usb0 goes from 1 to 2 and 3, so it is dropped as
    // charset is.
    const Row rows[] = {
        {"panose1 changed by both: the principal value",
         {"<w:panose1 w:val='020B0604020202020204'/><w:sig w:usb0='1'/>",
          "<w:panose1 w:val='020B0604020202020205'/><w:sig w:usb0='1'/>",
          "<w:panose1 w:val='020B0604020202020206'/><w:sig w:usb0='1'/>"},
         qv::ok, "panose1=00000000000000000000 sig"},
        {"panose1 zeroed by one leg: the other leg's value",
         {"<w:panose1 w:val='020B0604020202020204'/>", "<w:panose1 w:val='00000000000000000000'/>",
          "<w:panose1 w:val='020B0604020202020206'/>"},
         qv::ok, "panose1=020B0604020202020206"},
        {"charset changed by both: left out; the children come in schema order",
         {"<w:pitch w:val='variable'/><w:charset w:val='00'/><w:panose1 w:val='1'/>",
          "<w:pitch w:val='variable'/><w:charset w:val='01'/><w:panose1 w:val='1'/>",
          "<w:pitch w:val='variable'/><w:charset w:val='02'/><w:panose1 w:val='1'/>"},
         qv::ok, "panose1=1 pitch=variable"},
        {"an unlisted child is kept after the listed ones",
         {"<w:extra w:val='1'/><w:sig w:usb0='1'/><w:family w:val='swiss'/>",
          "<w:extra w:val='1'/><w:sig w:usb0='2'/><w:family w:val='swiss'/>",
          "<w:extra w:val='1'/><w:sig w:usb0='3'/><w:family w:val='swiss'/>"},
         qv::ok, "family=swiss extra=1"},
        // The engine reports the refused child as an unresolved conflict.
        {"altName changed by both: refused",
         {"<w:altName w:val='A'/>", "<w:altName w:val='B'/>", "<w:altName w:val='C'/>"}, qv::notFound,
         "usupported font attribute: node->name = altName"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ooxmltest::PartMerge merge = mergeFonts(
            {font("Arial", row.children[0]), font("Arial", row.children[1]), font("Arial", row.children[2])});
        ASSERT_EQ(row.code, merge.code) << merge.report;
        if (row.code != qv::ok) {
            // The report holds more than this message, so it is searched, not compared. The loop
            // then moves on, since a refused merge has no children to compare.
            EXPECT_NE(std::string::npos, merge.report.find(row.written)) << merge.report;
            continue;
        }
        // An exact comparison, so it also catches a child that should have been left out or that
        // comes in the wrong order.
        EXPECT_EQ(row.written, fontChildren(merge.text, "Arial"));
        // The merged font keeps only its name as attribute.
        EXPECT_NE(std::string::npos, merge.text.find("<w:font w:name=\"Arial\">")) << merge.text;
    }
}

// A malformed font table must stop the merge with a code of its own instead of being skipped or
// repaired.
TEST(FontTablePartTest, BrokenFontTablesFailTheExplanation) {
    struct Row {
        const char* name;
        const char* fonts;
        qv::ECode code;
    };
    // The second row's font is well formed, so the comment beside it is what brings the failure.
    const Row rows[] = {
        {"a font without name", "<w:font/>", qv::null},
        {"a comment under the root", "<!-- c --><w:font w:name='A'/>", qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string good = font("A", "");
        // The broken text is leg 1, between a good base and a good leg 2, so the code can be put
        // down to that one input.
        EXPECT_EQ(row.code, mergeFonts({good, row.fonts, font("B", "")}).code);
    }
}

// The three inputs hold font A twice, first as roman and then as swiss. Leg 1 also adds B, so the
// merge has a real change to carry through while it settles the duplicate.
TEST(FontTablePartTest, OfTwoFontsOfOneNameTheFirstIsKept) {
    const std::string fonts = font("A", "<w:family w:val='roman'/>") + font("A", "<w:family w:val='swiss'/>");
    const ooxmltest::PartMerge merge = mergeFonts({fonts, fonts + font("B", ""), fonts});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    // This shows that A is written once. The next check needs that, because fontChildren looks at
    // the first match and would not notice a second A.
    EXPECT_EQ("font=A font=B", docxtest::childNames(merge.text, "name"));
    EXPECT_EQ("family=roman", fontChildren(merge.text, "A"));
}

// The glossary's font table answers only for its own objects, so one
// package's two font tables never merge into each other.
TEST(FontTablePartTest, TheGlossaryFontTableHasDescriptorsOfItsOwn) {
    const orvek::DocumentSPtr document = ooxmltest::makeDocument();
    const auto main = boost::make_shared<FontTablePart>(document, FontTablePart::thePath, ooxml::RelationshipPartSPtr());
    const auto glossary = boost::make_shared<docx::GlossaryFontTablePart>(document, ooxml::RelationshipPartSPtr());
    EXPECT_EQ("/word/glossary/fontTable.xml", glossary->path()->value());
    const std::string text = docxtest::wordPart("fonts", font("A", ""));
    // The part has the glossary's path but the main font table's content type, so the content type
    // does not tell the two tables apart.
    const ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                     .set_path(docx::GlossaryFontTablePart::thePath)
                                     .set_contentType(FontTablePart::theContentType)
                                     .finalize();
    // The text has to be in the part before explain is called, as the part was built with just a
    // path and a content type.
    part->presetData(primitive::DataFactory::create(text));
    orvek::ObjectSPtr explained;
    // A fatal check, because both pack calls below work on the object that explain hands out.
    ASSERT_EQ(qv::ok, glossary->explain(part, explained)) << ooxmltest::takeMessages();
    orvek::ObjectSPtr packed;
    // The main handler must decline with notInterested, neither packing the glossary's object nor
    // failing on it.
    EXPECT_EQ(qv::notInterested, main->onPackObject(explained, packed));
    // Messages gathered up to here are taken and dropped, so that a failure of the next check
    // prints what belongs to the glossary's own call.
    ooxmltest::takeMessages();
    EXPECT_EQ(qv::ok, glossary->onPackObject(explained, packed)) << ooxmltest::takeMessages();
}

} // namespace font_table_part_test
