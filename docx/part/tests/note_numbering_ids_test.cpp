// Note references made unique and remapped, numbering references remapped
// and numbering-change marks renumbered.

#include "core/logger/tests/log_capture.h"
#include "docx/part/notes_part-mixin.h"
#include "docx/part/numbering_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace note_numbering_ids_test {

using docxtest::Body;
using docx::NoteId;
using docx::NotesPartMixin;
using docx::NumberingId;
using docx::NumberingPartMixin;

// Calls the note and numbering mixins directly on small parsed trees and compares the markup they
// leave. Ids are changed in place, so the markup after a failing call also shows how far the call
// came. A remap index leads from old ids to new ones, while the duplicates map leads from a fresh
// id back to the one it repeats. Calls that are expected to fail leave a report, which is cleared
// before the test goes on.
std::string refs(std::initializer_list<const char*> ids, const char* name = "w:footnoteReference") {
    std::string markup = "<w:p>";
    for (const char* id : ids)
        markup += std::string("<w:r><") + name + " w:id=\"" + id + "\"/></w:r>";
    return markup + "</w:p>";
}

TEST(NoteIdsTest, RepeatedReferencesGetFreshIds) {
    // The first use of an id keeps it, and each repeat takes the next number above the highest in
    // the tree. The highest here is 3, so the second 2 becomes 4 and the second 1 becomes 5.
    Body body(refs({"1", "2", "2", "3", "1"}));
    NotesPartMixin::Duplicates duplicates;
    ASSERT_EQ(qv::ok, NotesPartMixin::makeNotesUnique("footnoteReference", body.root, duplicates));
    EXPECT_EQ(refs({"1", "2", "4", "3", "5"}), body.inner());
    const NotesPartMixin::Duplicates expected = {{NoteId(4), NoteId(2)}, {NoteId(5), NoteId(1)}};
    EXPECT_EQ(expected, duplicates);

    // With negative ids the highest is 0, so the repeated -1 becomes 1.
    Body negative(refs({"-1", "0", "-1"}));
    duplicates.clear();
    ASSERT_EQ(qv::ok, NotesPartMixin::makeNotesUnique("footnoteReference", negative.root, duplicates));
    EXPECT_EQ(refs({"-1", "0", "1"}), negative.inner());

    Body missing("<w:p><w:footnoteReference/></w:p>");
    EXPECT_EQ(qv::null, NotesPartMixin::makeNotesUnique("footnoteReference", missing.root, duplicates));
    qv::resetError();
    // A null root counts as a tree without references and is no error.
    EXPECT_EQ(qv::ok, NotesPartMixin::makeNotesUnique("footnoteReference", nullptr, duplicates));
}

TEST(NoteIdsTest, ReferencesFollowTheRemapIndex) {
    const NotesPartMixin::RemapIndex remap = {{NoteId(1), NoteId(10)}, {NoteId(2), NoteId(11)}};
    // The endnote reference 7 has no entry in the index, yet the call succeeds, because only
    // elements of the given name are looked up.
    Body body(refs({"2", "1"}) + refs({"7"}, "w:endnoteReference"));
    ASSERT_EQ(qv::ok, NotesPartMixin::updateNoteIds(remap, "footnoteReference", body.root));
    EXPECT_EQ(refs({"11", "10"}) + refs({"7"}, "w:endnoteReference"), body.inner());

    Body dangling(refs({"1", "3"}));
    EXPECT_EQ(qv::notFound, NotesPartMixin::updateNoteIds(remap, "footnoteReference", dangling.root));
    // There is no rollback: 1 has already become 10 when 3 is not found. A caller must treat the
    // tree as half changed after a failure.
    EXPECT_EQ(refs({"10", "3"}), dangling.inner()) << "references before the failure are rewritten";
    qv::resetError();
    Body none("<w:p/>");
    EXPECT_EQ(qv::ok, NotesPartMixin::updateNoteIds({}, "footnoteReference", none.root));
}

TEST(NoteIdsTest, IdsAndTypesRead) {
    // A sign is accepted, but blanks, trailing characters and numbers too large for 64 bits are
    // refused as bad format. A missing id is reported differently, as null. In each failing row
    // the id still reads 0.
    const struct {
        const char* attributes;
        qv::ECode code;
        std::int64_t id;
        const char* type;
    } rows[] = {
        {" w:id=\"+5\"", qv::ok, 5, "normal"},
        {" w:id=\"-1\" w:type=\"separator\"", qv::ok, -1, "separator"},
        {"", qv::null, 0, "normal"},
        {" w:id=\"5x\"", qv::invalidDataFormat, 0, "normal"},
        {" w:id=\"99999999999999999999\"", qv::invalidDataFormat, 0, "normal"},
        {" w:id=\" 5\"", qv::invalidDataFormat, 0, "normal"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attributes);
        Body body(std::string("<w:footnote") + row.attributes + "/>");
        NoteId id;
        EXPECT_EQ(row.code, NotesPartMixin::getNoteId(body.root->children, id));
        qv::resetError();
        EXPECT_EQ(row.id, id.value());
        docx::NoteType type;
        // The type is read independently of the id, so it succeeds even where the id was refused,
        // and a missing type reads as "normal".
        EXPECT_EQ(qv::ok, NotesPartMixin::getNoteType(body.root->children, type));
        EXPECT_EQ(row.type, type.value());
    }
    Body body("<w:footnote w:id=\"1\"/>");
    ASSERT_EQ(qv::ok, NotesPartMixin::setNoteId(NoteId(-42), body.root->children));
    EXPECT_EQ("<w:footnote w:id=\"-42\"/>", body.inner());
}

std::string nums(std::initializer_list<const char*> ids) {
    std::string markup;
    for (const char* id : ids)
        markup += std::string("<w:p><w:pPr><w:numPr><w:numId w:val=\"") + id + "\"/></w:numPr></w:pPr></w:p>";
    return markup;
}

TEST(NumberingIdsTest, ReferencesFollowTheRemapIndex) {
    const NumberingPartMixin::RemapIndex remap = {{NumberingId(3), NumberingId(1)}, {NumberingId(7), NumberingId(2)}};
    // 0 has no entry and still stays as it is. "+3" is read as the number 3, so it finds the same
    // entry as "3" and is written back as 1.
    Body body(nums({"3", "0", "7", "+3"}));
    ASSERT_EQ(qv::ok, NumberingPartMixin::updateNumberingIds(remap, body.root));
    EXPECT_EQ(nums({"1", "0", "2", "1"}), body.inner());

    // A dangling reference stays, with a warning; asked to, it fails.
    Body dangling(nums({"3", "5", "7"}));
    {
        // The block limits the capture to this one call, so the count below holds only its
        // warnings.
        lgrtest::LogCapture log;
        ASSERT_EQ(qv::ok, NumberingPartMixin::updateNumberingIds(remap, dangling.root));
        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(1u, warnings.size());
        EXPECT_NE(std::string::npos,
                  warnings[0].find("old numbering id was not found in the remap index: oldId.value() = 5"));
    }
    // The walk goes on past the dangling 5, and the 7 after it is still remapped.
    EXPECT_EQ(nums({"1", "5", "2"}), dangling.inner());
    Body strict(nums({"3", "5", "7"}));
    EXPECT_EQ(qv::notFound,
              NumberingPartMixin::updateNumberingIds(remap, strict.root, NumberingPartMixin::EDangling::fail));
    EXPECT_EQ("old numbering id was not found in the remap index: oldId.value() = 5", docxtest::takeMessages());
    // Asked to fail, the call stops at 5: the 3 before it is rewritten, the 7 after it is not.
    EXPECT_EQ(nums({"1", "5", "7"}), strict.inner());

    Body bad(nums({"x"}));
    EXPECT_EQ(qv::invalidDataFormat, NumberingPartMixin::updateNumberingIds(remap, bad.root));
    qv::resetError();
    // These elements are in no namespace. The index does hold 3, so the unchanged markup shows
    // that a matching local name alone is not enough.
    const xml::XmlDocSPtr bare = xmltest::parse("<body><numId val=\"3\"/></body>");
    ASSERT_EQ(qv::ok, NumberingPartMixin::updateNumberingIds(remap, xmltest::root(bare)));
    EXPECT_EQ("<body><numId val=\"3\"/></body>", xmltest::markup(xmltest::root(bare)));
}

TEST(NumberingIdsTest, ChangeMarksLoseAndRegainTheirIds) {
    // A null id leaves the attribute out, which is how a scrubbed mark looks.
    const auto mark = [](const char* id) {
        return std::string("<w:p><w:pPr><w:numPr><w:numberingChange w:original=\"x\"") +
               (id ? std::string(" w:id=\"") + id + "\"" : "") + "/></w:numPr></w:pPr></w:p>";
    };
    Body body(mark("12") + mark("40") + mark("7"));
    ASSERT_EQ(qv::ok, NumberingPartMixin::scrubNumberingChangeIds(body.root));
    EXPECT_EQ(mark(nullptr) + mark(nullptr) + mark(nullptr), body.inner());
    // New ids count from 1 in document order and owe nothing to the old 12, 40 and 7.
    ASSERT_EQ(qv::ok, NumberingPartMixin::regenerateNumberingChangeIds(body.root));
    EXPECT_EQ(mark("1") + mark("2") + mark("3"), body.inner());
}

} // namespace note_numbering_ids_test
