// Footnotes and endnotes: merged as sets of notes matched without their
// ids, numbered afresh alike in the three inputs, copied for repeated
// references, and the note references that follow them.

#include "docx/part/notes_part.h"

#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/tests/merge_options.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace notes_part_test {

using docx::FootnotesPart;
using docx::NoteId;
using docx::NotesPartMixin;

// Runs the footnotes handler through its stages on parts made from strings. A handler's explain
// turns a part into a set of notes, onPrepared takes the merged set and numbers its notes, and
// pack writes a part from that set. Between the last two, a test can add copies for repeated
// references or name the notes the document refers to, both in terms of the new numbers. The
// written parts are then read back as short "id:text" strings. The last test leaves the handler
// out and checks the reference functions on a body.
const std::string theW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// An empty type leaves the w:type attribute out, as for an ordinary note.
std::string note(const std::string& id, const std::string& text, const std::string& type = "") {
    return "<w:footnote" + (type.empty() ? std::string() : " w:type='" + type + "'") + " w:id='" + id +
           "'><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:footnote>";
}
std::string notes(const std::string& children) {
    return "<w:footnotes xmlns:w='" + theW + "'>" + children + "</w:footnotes>";
}

ooxml::PartSPtr notesPart(const std::string& text) {
    const ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                     .set_path(FootnotesPart::thePath)
                                     .set_contentType(FootnotesPart::theContentType)
                                     .finalize();
    part->presetData(primitive::DataFactory::create(text));
    return part;
}

// The first note of a merged set gets the offset plus one, so an offset of 100 starts at 101.
docx::MergeOptions configuration(const std::string& offset) {
    return docxtest::mergeOptions("docx.debug.notesIdOffset=" + offset);
}

boost::shared_ptr<FootnotesPart> makePart(const orvek::DocumentSPtr& document, const docx::MergeOptions& options) {
    return boost::make_shared<FootnotesPart>(document, boost::make_shared<docx::DocxDocumentContext>(options),
                                             ooxml::RelationshipPartSPtr());
}

// Ids and texts of the written notes, in order: "id:text" joined by blanks.
std::string written(const std::string& text) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    std::string out;
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next) {
        // Text nodes between the notes, such as line breaks, are no notes and are skipped.
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // The attribute is looked up by namespace and not by prefix, so the result does not depend
        // on how the writer names the prefix. libxml hands out both strings as copies that the
        // caller has to free, which is done once they are in the output.
        xmlChar* id = xmlGetNsProp(n, reinterpret_cast<const xmlChar*>("id"), reinterpret_cast<const xmlChar*>(theW.c_str()));
        xmlChar* content = xmlNodeGetContent(n);
        out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<char*>(id)) + ":" + reinterpret_cast<char*>(content);
        xmlFree(id);
        xmlFree(content);
    }
    return out;
}

class NotesPartTest : public ::testing::Test {
protected:
    // Tests that provoke an error must take its messages before they end, or they fail here.
    void TearDown() override {
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }
    // Numbering starts at 1 unless a test replaces this before it makes its handlers.
    docx::MergeOptions options = configuration("0");
};

TEST_F(NotesPartTest, NotesAddedByBothLegsAreNumberedFromTheOffsetInSetOrder) {
    options = configuration("100");
    const std::string separator = note("-1", "", "separator");
    // The first text has only the separator and "a". The second adds "b", the third adds "c" under
    // the id 5 and puts it before "a", so neither ids nor order agree between the inputs.
    const std::string texts[3] = {notes(separator + note("1", "a")),
                                  notes(separator + note("1", "a") + note("2", "b")),
                                  notes(separator + note("5", "c") + note("1", "a"))};
    const ooxmltest::PartMerge merged = ooxmltest::mergePart(
        FootnotesPart::thePath->value(), FootnotesPart::theContentType->value(), texts,
        [this](const orvek::DocumentSPtr& document) { return makePart(document, options); },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            // The cast holds because the factory above returns nothing but FootnotesPart handlers.
            return static_cast<FootnotesPart&>(handler).explain(part, out);
        });
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    const std::string ids = written(merged.text);
    // The separator comes first and has no text, hence the bare "101:", and "a" follows as 102.
    // For "b" and "c" only their presence is checked, so their order among each other is left
    // open.
    EXPECT_EQ(0u, ids.find("101: 102:a")) << ids;
    EXPECT_NE(std::string::npos, ids.find(":b")) << ids;
    EXPECT_NE(std::string::npos, ids.find(":c")) << ids;
}

TEST_F(NotesPartTest, EachHandlerMapsItsOwnIdsAndThePackWritesCopies) {
    options = configuration("10");
    const auto base = makePart(ooxmltest::makeDocument(), options);
    const auto leg = makePart(ooxmltest::makeDocument(), options);
    // Each handler explains its own input and so knows its own old ids, which are needed later to
    // build its remap index.
    orvek::ObjectSPtr baseSet, legSet;
    ASSERT_EQ(qv::ok, base->explain(notesPart(notes(note("1", "a") + note("2", "b"))), baseSet))
        << ooxmltest::takeMessages();
    ASSERT_EQ(qv::ok, leg->explain(notesPart(notes(note("7", "b") + note("8", "x") + note("9", "a"))), legSet));
    // The merged set: the base's notes, which the leg also holds under other ids.
    const orvek::ObjectSPtr merged = baseSet;
    // Both handlers number the same merged set, so they arrive at the same new ids: "a" is 11 and
    // "b" is 12.
    ASSERT_EQ(qv::ok, base->onPrepared(merged));
    ASSERT_EQ(qv::ok, leg->onPrepared(merged));
    const docx::NotesPart::RemapIndex baseExpected = {{NoteId(1), NoteId(11)}, {NoteId(2), NoteId(12)}};
    EXPECT_EQ(baseExpected, base->remapIndex());
    // Notes are matched by content without their ids: the leg's 9 is "a" and goes to 11, its 7 is
    // "b" and goes to 12. Its 8 is "x", which is not in the merged set.
    const docx::NotesPart::RemapIndex legExpected = {{NoteId(9), NoteId(11)}, {NoteId(7), NoteId(12)}};
    EXPECT_EQ(legExpected, leg->remapIndex()) << "a note the merge dropped has no entry";

    // Both ids are new ones, the copy first and the note it repeats second. The entry must be
    // there before pack, which writes the copy as a note of its own.
    base->duplicated()[NoteId(13)] = NoteId(11);
    orvek::ObjectSPtr part;
    ASSERT_EQ(qv::ok, base->pack(merged, part)) << ooxmltest::takeMessages();
    primitive::DataSPtr bytes;
    ASSERT_EQ(qv::ok, ooxml::PartPartial::downcast(part)->obtainData(bytes));
    // The copy has the text of note 11 under its own id and comes after the notes of the set.
    EXPECT_EQ("11:a 12:b 13:a", written(bytes->bytes()));
    EXPECT_TRUE(base->notNormalTypeSet().empty());

    const auto other = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr otherSet;
    ASSERT_EQ(qv::ok, other->explain(notesPart(notes(note("1", "a"))), otherSet));
    ASSERT_EQ(qv::ok, other->onPrepared(otherSet));
    // The only note in this set was numbered 11, so there is no note 4 to copy, and pack refuses.
    other->duplicated()[NoteId(5)] = NoteId(4);
    EXPECT_EQ(qv::null, other->pack(otherSet, part)) << "a copy of a note the merge does not hold";
    ooxmltest::takeMessages();
}

// The merged set holds every version of every note; once the main document
// has said which it refers to, only those and the special notes are written,
// copies of repeated references included.
TEST_F(NotesPartTest, ThePackWritesOnlyTheNotesTheDocumentRefersTo) {
    // With the offset 0 the separator becomes 1, "a" 2, "b" 3 and "c" 4.
    const auto handler = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr set;
    ASSERT_EQ(qv::ok, handler->explain(notesPart(notes(note("-1", "", "separator") + note("1", "a") + note("2", "b") +
                                                       note("3", "c"))),
                                       set));
    ASSERT_EQ(qv::ok, handler->onPrepared(set));
    handler->duplicated()[NoteId(5)] = NoteId(2);
    // These are new ids, so they can only be given after onPrepared has numbered the set. 5 is the
    // copy of 2 entered just above.
    handler->setReferenced({NoteId(4), NoteId(5)});
    orvek::ObjectSPtr part;
    ASSERT_EQ(qv::ok, handler->pack(set, part)) << ooxmltest::takeMessages();
    primitive::DataSPtr bytes;
    ASSERT_EQ(qv::ok, ooxml::PartPartial::downcast(part)->obtainData(bytes));
    // The separator is written although nothing refers to it. Notes 2 and 3 are left out, but the
    // copy 5 still gets the text of note 2, so a source need not be written itself.
    EXPECT_EQ("1: 4:c 5:a", written(bytes->bytes()));
    // Special notes are listed by their new id, here 1, and not by the -1 they came with.
    EXPECT_EQ(std::set<NoteId>{NoteId(1)}, handler->notNormalTypeSet());
}

TEST_F(NotesPartTest, SpecialNotesAreListedAndBadInputsRefused) {
    const auto handler = makePart(ooxmltest::makeDocument(), options);
    orvek::ObjectSPtr set;
    ASSERT_EQ(qv::ok, handler->explain(notesPart(notes(note("-1", "", "separator") + note("0", "", "continuationSeparator") +
                                                       note("1", "a"))),
                                       set));
    ASSERT_EQ(qv::ok, handler->onPrepared(set));
    orvek::ObjectSPtr part;
    ASSERT_EQ(qv::ok, handler->pack(set, part));
    // The old ids -1 and 0 became 1 and 2. The ordinary note, now 3, is not listed.
    EXPECT_EQ((std::set<NoteId>{NoteId(1), NoteId(2)}), handler->notNormalTypeSet());

    // All three inputs must already be refused by explain, before any merge. The codes differ: a
    // stray node is unexpected, a missing id is null, and an unreadable one is bad format.
    const struct {
        const char* name;
        std::string text;
        qv::ECode code;
    } rows[] = {
        {"a comment among the notes", notes(note("1", "a") + "<!-- x -->"), qv::unexpected},
        {"a note without id", notes("<w:footnote/>"), qv::null},
        {"an id that is no number", notes(note("x1", "a")), qv::invalidDataFormat},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new handler for each row keeps what an earlier input left behind out of the next one.
        EXPECT_EQ(row.code, makePart(ooxmltest::makeDocument(), options)->explain(notesPart(row.text), set));
        ooxmltest::takeMessages();
    }
}

TEST_F(NotesPartTest, RepeatedReferencesGetFreshIdsAndReferencesFollowTheRemap) {
    // The first reference lies inside a run and the others directly under the body, so the
    // functions have to search at every depth.
    const xml::XmlDocSPtr doc = ooxmltest::parse(
        "<w:body xmlns:w='" + theW + "'><w:r><w:footnoteReference w:id='1'/></w:r><w:footnoteReference w:id='2'/>"
        "<w:footnoteReference w:id='2'/><w:footnoteReference w:id='3'/><w:footnoteReference w:id='1'/></w:body>");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    NotesPartMixin::Duplicates duplicates;
    ASSERT_EQ(qv::ok, NotesPartMixin::makeNotesUnique("footnoteReference", root, duplicates));
    std::string ids;
    // Walks the whole tree in document order and ends when it has left the root's subtree.
    for (xmlNode* n = root; n; n = xml::XmlElement::nextDocElement(n, root))
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("footnoteReference"))) {
            NoteId id;
            ASSERT_EQ(qv::ok, NotesPartMixin::getNoteId(n, id));
            ids += std::to_string(id.value()) + " ";
        }
    // The highest id in use is 3, so the repeated 2 becomes 4 and the repeated 1 becomes 5.
    EXPECT_EQ("1 2 4 3 5 ", ids);
    EXPECT_EQ((NotesPartMixin::Duplicates{{NoteId(4), NoteId(2)}, {NoteId(5), NoteId(1)}}), duplicates);

    // Stops short of 5 on purpose, so that one of the fresh ids made above has no target.
    const NotesPartMixin::RemapIndex remap = {{NoteId(1), NoteId(10)}, {NoteId(2), NoteId(20)},
                                              {NoteId(3), NoteId(30)}, {NoteId(4), NoteId(40)}};
    EXPECT_EQ(qv::notFound, NotesPartMixin::updateNoteIds(remap, "footnoteReference", root)) << "5 is not mapped";
    const std::string messages = ooxmltest::takeMessages();
    // The message names the old id, which is what leads back to the reference at fault.
    EXPECT_NE(std::string::npos, messages.find("oldId.value() = 5")) << messages;

    // The second element has the same local name in another namespace, and its 9 has no entry. If
    // it were taken for a note reference, the call would fail with notFound.
    const xml::XmlDocSPtr other = ooxmltest::parse("<w:body xmlns:w='" + theW + "'><w:footnoteReference w:id='4'/>"
                                                   "<x:footnoteReference xmlns:x='urn:x' x:id='9'/></w:body>");
    xmlNode* otherRoot = xmlDocGetRootElement(other.get());
    ASSERT_EQ(qv::ok, NotesPartMixin::updateNoteIds(remap, "footnoteReference", otherRoot)) << "only w: references";
    NoteId id;
    ASSERT_EQ(qv::ok, NotesPartMixin::getNoteId(otherRoot->children, id));
    EXPECT_EQ(NoteId(40), id);
}

} // namespace notes_part_test
