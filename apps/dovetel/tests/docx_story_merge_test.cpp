// Word-processing stories merged from the command line, with the content
// normalised on the way in and renumbered on the way out: tracked changes
// refused or accepted, sections with their own footers refused, comment
// anchors dropped, notes added by both legs renumbered with their
// references, field results kept apart, tables kept apart, shapetype
// templates put back and drawing ids never shared with a part written
// unchanged; a part only one leg has follows the merged lists and drawing
// ids.

#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace docx_story_merge_test {

using dovetel_test::RunResult;
using packagetest::Package;

using dovetel_test::theWordTypes;
// The string starts with a blank so that it can follow an element name directly. It goes on the
// root of the main document and of each part withPart writes, so the fragments built below use the
// w, r, v, o and wp prefixes without declaring them.
const std::string theStoryNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";

// The inner string is markup, not text: it goes in unescaped, and a caller that passes paragraph
// properties has to put them first.
std::string p(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
// The blank-preserving attribute matters for texts such as " INSERTED", whose leading blank is
// part of what a test compares. The text is not escaped, so it must hold no markup characters.
std::string textRun(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string storyPara(const std::string& text) { return p(textRun(text)); }
// A table of one row and one cell. The text sits in a paragraph because WordprocessingML requires
// a cell to end with one.
std::string storyTable(const std::string& text) {
    return "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + storyPara(text) + "</w:tc></w:tr></w:tbl>";
}
std::string footnoteReference(int id) {
    return "<w:r><w:footnoteReference w:id=\"" + std::to_string(id) + "\"/></w:r>";
}
// An ordinary note carries no w:type; the separator notes that the tests write by hand do, and the
// patterns that count notes tell the two kinds apart by it.
std::string footnote(int id, const std::string& text) {
    return "<w:footnote w:id=\"" + std::to_string(id) + "\">" + storyPara(text) + "</w:footnote>";
}
// A complex field with its result.
std::string field(const std::string& instruction, const std::string& result) {
    // Five runs make up the field: begin, instruction, separate, result, end. The instruction sits
    // in w:instrText, which textOf does not read, so a field with the result "2" adds just "2" to
    // the text a test compares.
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + instruction +
           " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + textRun(result) +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}
// The id appears twice, in the id attribute and in the name; drawingIds reads the attribute alone,
// so a name that keeps an old number does not disturb the checks.
std::string drawing(int id) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"10\" cy=\"10\"/><wp:docPr id=\"" + std::to_string(id) +
           "\" name=\"Picture " + std::to_string(id) + "\"/></wp:inline></w:drawing></w:r>";
}
// A VML shape of the template, with the template before it when asked.
std::string shape(const std::string& templateId, bool withTemplate) {
    // The shape names its template through the type attribute, "#" and the template's id. Without
    // the template in front, that reference depends on a shapetype elsewhere in the document. The
    // shape's own id is the same for every call.
    return "<w:r><w:pict>" +
           (withTemplate ? "<v:shapetype id=\"" + templateId + "\" coordsize=\"21600,21600\" o:spt=\"75\"/>"
                         : std::string()) +
           "<v:shape id=\"_x0000_s1025\" type=\"#" + templateId + "\" style=\"width:10pt;height:10pt\"/></w:pict></w:r>";
}

// A package whose main document has the body.
Package storyPackage(const std::string& body, const std::string& application) {
    return dovetel_test::wordPackage("<w:document" + theStoryNamespaces + "><w:body>" + body + "</w:body></w:document>",
                                     application);
}

// Adds a part under /word/ and relates the main document to it; the name serves both as the part's
// path and as the relationship's relative target. The relationship id is 10 plus the number the
// document already has, so on a document with none the first call gives rId10 and the second
// rId11. Markup that names such an id therefore depends on the order of the calls.
Package& withPart(Package& package, const std::string& name, const std::string& root, const std::string& inner,
                  const std::string& type, const std::string& relationship) {
    package.xml("/word/" + name, "<w:" + root + theStoryNamespaces + ">" + inner + "</w:" + root + ">", theWordTypes + type)
        .rel("/word/document.xml", {"rId" + std::to_string(10 + package.rels["/word/document.xml"].size()),
                                    relationship, name});
    return package;
}

// The search resumes one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa". The tests look for markup that cannot overlap itself.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The docPr ids of the parts.
std::multiset<std::string> drawingIds(const std::vector<std::string>& parts) {
    // The pattern expects id to be the first attribute of wp:docPr. A multiset is filled so that
    // an id used twice stays visible: the ids 1 and 1 give a size of 2, while a set of them has a
    // size of 1.
    static const std::regex docPr("<wp:docPr id=\"(\\d+)\"");
    std::multiset<std::string> ids;
    for (const std::string& part : parts)
        for (std::sregex_iterator it(part.begin(), part.end(), docPr), end; it != end; ++it)
            ids.insert((*it)[1].str());
    return ids;
}

// The texts of the w:t elements, joined.
std::string textOf(const std::string& xml) {
    // After "<w:t" there must come ">" or a blank with attributes, which keeps w:tbl, w:tc and
    // w:tr from matching. Deleted text in w:delText is not matched either.
    static const std::regex text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
    std::string out;
    // Nothing is put between the pieces, so the texts of neighbouring paragraphs run together:
    // "one" and "mid" come out as "onemid". Expected strings have to be written that way.
    for (std::sregex_iterator it(xml.begin(), xml.end(), text), end; it != end; ++it)
        out += (*it)[1].str();
    return out;
}

// A test writes its three packages with inputs(), runs merge() and reads the outcome with
// resultPart() or the log. The files stay in the test's folder, so several runs with different
// options can follow one call of inputs().
class DocxStoryMergeTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // Writes the three inputs, each a package of its own application name.
    void inputs(const std::function<void(Package&, int)>& make) {
        // The position in this list is the number handed on to the callback: 0 is the base, 1 is
        // leg 1 and 2 is leg 2. The body arrays of the tests follow the same order.
        const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
        for (int i = 0; i < 3; ++i) {
            // The application names "Editor 0" to "Editor 2" keep the three files different even
            // where two bodies are equal. Byte-identical inputs would just have the changed file
            // copied as the result, and nothing would be merged.
            Package package = storyPackage("", "Editor " + std::to_string(i));
            make(package, i);
            package.write((dir / names[i]).string());
        }
    }
    // The parameter is a reference to an array of exactly three strings, so a call with a missing
    // or surplus body does not compile.
    void inputs(const std::string (&bodies)[3]) {
        // The bodies can be captured by reference because the other overload calls the function
        // before it returns. Replacing the bytes leaves the package's other parts and
        // relationships as they were.
        inputs([&bodies](Package& package, int i) {
            package.parts["/word/document.xml"].bytes =
                "<w:document" + theStoryNamespaces + "><w:body>" + bodies[i] + "</w:body></w:document>";
        });
    }

    // Word-by-word merging is switched off here, so a paragraph counts as one unit: tests that
    // expect status 0 keep the edits of the two legs in different paragraphs. A test that wants
    // the default has to call run() itself.
    RunResult merge(const std::string& options = "") {
        // Several tests merge more than once in the same folder. Removing the logs and the result
        // first ensures that what is read afterwards comes from this run, and that expectRefused
        // does not meet the result of an earlier success.
        fs::remove_all(dir / "logs");
        fs::remove(dir / "result.docx");
        return run("-m -b base.docx -1 leg1.docx -2 leg2.docx -r result.docx --docx.merge.wordByWord no "
                   "--memory.profiling 1 " +
                   options);
    }

    // The parts of the result, the layout between elements taken out.
    std::map<std::string, std::string> result() const {
        std::map<std::string, std::string> parts;
        // Only runs of white space that fill the whole gap between two tags are removed, so "
        // INSERTED" keeps its blank. A text element holding nothing but blanks would lose them
        // too, so no test can rely on such a text.
        static const std::regex layout(">\\s+<");
        for (const auto& entry : packagetest::readEntries((dir / "result.docx").string()))
            parts[entry.first] = std::regex_replace(entry.second, layout, "><");
        return parts;
    }
    // A part that is not in the result gives an empty string. A check that something is absent
    // therefore also passes when the part itself is absent; where the part must exist, a test has
    // to compare some of its content as well. Each call reads the package again.
    std::string resultPart(const std::string& name) const {
        const auto entries = result();
        const auto found = entries.find(name);
        return found == entries.end() ? std::string() : found->second;
    }

    // Status 2 is a refused or failed merge, as against 0 for a merge without conflicts and 1 for
    // one that wrote a result with conflicts. The check for a result file means something only
    // because merge() has deleted the previous one.
    void expectRefused(const RunResult& r, const std::vector<std::string>& fragments) {
        EXPECT_EQ(2, r.status) << r.log;
        EXPECT_FALSE(fs::exists(dir / "result.docx"));
        EXPECT_EQ(0u, temporaryFiles());
        for (const std::string& fragment : fragments)
            EXPECT_NE(std::string::npos, r.log.find(fragment)) << fragment << "\n" << r.log;
    }
};

TEST_F(DocxStoryMergeTest, TrackedChangesAreRefusedUnlessAccepted) {
    // With its changes accepted this paragraph reads "two INSERTED": the inserted run stays, the
    // deleted one goes.
    const std::string marked = p(textRun("two") +
                                 "<w:ins w:id=\"1\" w:author=\"A\" w:date=\"2020-01-01T00:00:00Z\">" + textRun(" INSERTED") +
                                 "</w:ins><w:del w:id=\"2\" w:author=\"A\" w:date=\"2020-01-01T00:00:00Z\">"
                                 "<w:r><w:delText>GONE</w:delText></w:r></w:del>");
    // Leg 1 carries the marks in the last paragraph and leg 2 edits the first. The unchanged "mid"
    // keeps the two edits apart, so the accepting run can end without a conflict.
    const std::string bodies[3] = {storyPara("one") + storyPara("mid") + storyPara("two"), storyPara("one") + storyPara("mid") + marked,
                                   storyPara("ONE CHANGED") + storyPara("mid") + storyPara("two")};
    inputs(bodies);

    // The same three files are merged twice, first without and then with the accepting option, so
    // the different outcomes come from the option alone.
    expectRefused(merge(), {"Merging of docx files that already contain track changes is not supported.",
                            "One or more files being merged contain track changes."});

    const RunResult accepted = merge("--docx.merge.autoAcceptTrackChanges 1");
    ASSERT_EQ(0, accepted.status) << accepted.log;
    const std::string document = resultPart("/word/document.xml");
    EXPECT_EQ("ONE CHANGEDmidtwo INSERTED", textOf(document)) << document;
    EXPECT_EQ(std::string::npos, document.find("GONE"));
    EXPECT_EQ(std::string::npos, document.find("<w:ins"));
    // This prefix covers w:delText as well as w:del, so neither the mark nor the text element of a
    // deletion may be left.
    EXPECT_EQ(std::string::npos, document.find("<w:del"));
}

TEST_F(DocxStoryMergeTest, SectionsWithTheirOwnFootersAreRefused) {
    // Section properties inside a paragraph's properties end a section at that paragraph, so what
    // follows belongs to another section. This one names a footer of its own, which the text after
    // it does not share.
    const std::string section = p("<w:pPr><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId9\"/>"
                                  "</w:sectPr></w:pPr>" +
                                  textRun("end of section one"));
    // Leg 1 alone has the extra section; one such input is enough for the refusal.
    const std::string bodies[3] = {storyPara("one") + storyPara("two"), section + storyPara("two"), storyPara("one") + storyPara("TWO")};
    inputs(bodies);
    expectRefused(merge(), {"Merging of docx files with multiple sections that have different headers or footers "
                            "is not supported."});
}

// Comments are left out with their part, their relationship and every
// anchor in the body; the log warns.
TEST_F(DocxStoryMergeTest, CommentsGoWithTheirAnchors) {
    // A comment is anchored in three places: the start and the end of its range and a reference in
    // a run after it. All three must be gone from the result.
    const std::string anchored = p("<w:commentRangeStart w:id=\"0\"/>" + textRun("noted") +
                                   "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>");
    inputs([&anchored](Package& package, int i) {
        // Leg 2 rewrites the commented paragraph without any anchors, while leg 1 keeps the base's
        // paragraph and edits the last one. Status 0 below shows that the anchors do not turn leg
        // 2's rewrite into a conflict.
        const std::string bodies[3] = {anchored + storyPara("mid") + storyPara("two"), anchored + storyPara("mid") + storyPara("LEG1"),
                                       storyPara("LEG2 noted") + storyPara("mid") + storyPara("two")};
        package.parts["/word/document.xml"].bytes =
            "<w:document" + theStoryNamespaces + "><w:body>" + bodies[i] + "</w:body></w:document>";
        // The comment's text differs in each input, "comment 0" to "comment 2". The part is
        // dropped instead of merged, so this difference must not count as a conflict.
        withPart(package, "comments.xml", "comments",
                 "<w:comment w:id=\"0\" w:author=\"A\">" + storyPara("comment " + std::to_string(i)) + "</w:comment>",
                 "comments+xml", "comments");
    });
    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    const auto entries = result();
    EXPECT_EQ(0u, entries.count("/word/comments.xml"));
    EXPECT_EQ(std::string::npos, resultPart("/word/_rels/document.xml.rels").find("comments"));
    EXPECT_EQ(std::string::npos, resultPart("/[Content_Types].xml").find("comments"));
    const std::string document = resultPart("/word/document.xml");
    // The bare word is enough to search for, since commentRangeStart, commentRangeEnd and
    // commentReference all begin with it and no text of the bodies contains it.
    EXPECT_EQ(std::string::npos, document.find("comment")) << document;
    EXPECT_EQ("LEG2 notedmidLEG1", textOf(document));
    EXPECT_NE(std::string::npos, r.log.find("|Warning|: the comments of /word/comments.xml")) << r.log;
}

// Bookmarks and permission ranges are left out of the result; the log says
// so once for each part and input that held them, naming both.
TEST_F(DocxStoryMergeTest, DroppedBookmarksAreReportedByPartAndInput) {
    // Four marker elements stand here, the start and end of a bookmark and the start and end of a
    // permission range. That is the 4 expected in each warning below.
    const std::string marked = p("<w:bookmarkStart w:id=\"0\" w:name=\"x\"/>" + textRun("mark") +
                                 "<w:bookmarkEnd w:id=\"0\"/><w:permStart w:id=\"1\"/>" + textRun("free") +
                                 "<w:permEnd w:id=\"1\"/>");
    // Base and leg 1 hold the marked paragraph, leg 2 has replaced it by plain text, so two
    // warnings are due and none of them for leg 2.
    const std::string bodies[3] = {marked + storyPara("mid") + storyPara("two"),
                                   marked + storyPara("mid") + storyPara("LEG1"),
                                   storyPara("LEG2") + storyPara("mid") + storyPara("two")};
    inputs(bodies);
    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    EXPECT_EQ(std::string::npos, resultPart("/word/document.xml").find("bookmark"));
    const std::string warning = "|Warning|: bookmarks and permission ranges are not kept in the merged document: "
                                "part = /word/document.xml, : input = ";
    // The searched text stops before the name of the input, so this counts the warnings of all
    // inputs. Together with the single hit for base and for leg 1 below, it rules out one for leg
    // 2.
    EXPECT_EQ(2u, occurrences(r.log, warning)) << r.log;
    for (const char* input : {"base", "leg 1"})
        EXPECT_EQ(1u, occurrences(r.log, warning + input + ", : removed from this part = 4")) << input << "\n" << r.log;
}

// Each leg adds a footnote of its own: the merged notes are numbered from
// the offset and each reference names its own note.
TEST_F(DocxStoryMergeTest, FootnotesOfBothLegsAreRenumberedWithTheirReferences) {
    // These two special notes have the ids -1 and 0 in the inputs. They are renumbered with the
    // rest, and no reference in the body names them; the settings part does.
    const std::string separators =
        "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
        "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p>"
        "</w:footnote>";
    inputs([&separators](Package& package, int i) {
        // Both legs give their new note the id 2, so the ids collide and the merge has to give at
        // least one of the notes and its reference another number.
        const std::string alpha = i == 1 ? p(textRun("alpha") + footnoteReference(2)) : storyPara("alpha");
        const std::string beta = i == 2 ? p(textRun("beta") + footnoteReference(2)) : storyPara("beta");
        package.parts["/word/document.xml"].bytes = "<w:document" + theStoryNamespaces + "><w:body>" +
                                                    p(textRun("intro") + footnoteReference(1)) + alpha + storyPara("mid") + beta +
                                                    "</w:body></w:document>";
        const std::string added = i == 1 ? footnote(2, "LEG1NOTE") : i == 2 ? footnote(2, "LEG2NOTE") : "";
        withPart(package, "footnotes.xml", "footnotes", separators + footnote(1, "BASENOTE") + added,
                 "footnotes+xml", "footnotes");
        // The settings list the special notes.
        const std::string changed[3] = {"", "<w:evenAndOddHeaders/>", "<w:defaultTabStop w:val=\"360\"/>"};
        // Each leg makes its own change to the settings, so this part differs in all three inputs
        // and has to be merged instead of taken over. The note ids it lists must still follow the
        // renumbering.
        withPart(package, "settings.xml", "settings",
                 changed[i] + "<w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>",
                 "settings+xml", "settings");
    });
    // Five notes are expected: two separators, the base's note and one from each leg. With offset
    // 0 they are numbered 1 to 5, with offset 100 they are numbered 101 to 105.
    for (const int offset : {0, 100}) {
        SCOPED_TRACE(offset);
        const RunResult r = merge("--docx.debug.notesIdOffset " + std::to_string(offset));
        ASSERT_EQ(0, r.status) << r.log;
        const std::string notes = resultPart("/word/footnotes.xml");
        const std::string document = resultPart("/word/document.xml");
        // The id of each note, by its text.
        std::map<std::string, int> ids;
        std::set<int> all;
        // The word boundary keeps the root element w:footnotes from matching, and the id may stand
        // after other attributes such as w:type. The second group stops at the first closing tag,
        // so each match covers one note.
        static const std::regex note("<w:footnote\\b[^>]*?w:id=\"(-?\\d+)\"[^>]*>(.*?)</w:footnote>");
        for (std::sregex_iterator it(notes.begin(), notes.end(), note), end; it != end; ++it) {
            const int id = std::stoi((*it)[1].str());
            all.insert(id);
            // The two separators have no text and so share the empty key; their ids are checked
            // through the set of all ids and the patterns that follow.
            ids[textOf((*it)[2].str())] = id;
        }
        EXPECT_EQ((std::set<int>{offset + 1, offset + 2, offset + 3, offset + 4, offset + 5}), all) << notes;
        // The two patterns tell the places apart: a special note in the notes part has its type
        // before its id, while an entry in the settings has just the id and is an empty element.
        static const std::regex special("<w:footnote w:type=\"[^\"]+\" w:id=\"(-?\\d+)\"");
        static const std::regex listed("<w:footnote w:id=\"(-?\\d+)\"/>");
        std::set<std::string> specialIds, listedIds;
        for (std::sregex_iterator it(notes.begin(), notes.end(), special), end; it != end; ++it)
            specialIds.insert((*it)[1].str());
        const std::string settings = resultPart("/word/settings.xml");
        for (std::sregex_iterator it(settings.begin(), settings.end(), listed), end; it != end; ++it)
            listedIds.insert((*it)[1].str());
        // Without this count the comparison that follows would also hold for two empty sets.
        EXPECT_EQ(2u, specialIds.size()) << notes;
        EXPECT_EQ(specialIds, listedIds) << settings;
        ASSERT_EQ(1u, ids.count("LEG1NOTE")) << notes;
        ASSERT_EQ(1u, ids.count("LEG2NOTE")) << notes;
        for (const auto& row : {std::make_pair("intro", "BASENOTE"), std::make_pair("alpha", "LEG1NOTE"),
                                std::make_pair("beta", "LEG2NOTE")}) {
            SCOPED_TRACE(row.first);
            // The text is searched with its enclosing angle brackets, so the whole content of a
            // w:t has to match. From there the paragraph is cut at its closing tag, so that the
            // reference found is the one in this paragraph and not in a later one.
            const std::size_t at = document.find(std::string(">") + row.first + "<");
            ASSERT_NE(std::string::npos, at);
            const std::string paragraph = document.substr(at, document.find("</w:p>", at) - at);
            std::smatch reference;
            ASSERT_TRUE(std::regex_search(paragraph, reference, std::regex("<w:footnoteReference w:id=\"(-?\\d+)\"")))
                << paragraph;
            // The numbers themselves do not matter here: the note is looked up by its text, and
            // the reference next to "alpha" must hold whatever id LEG1NOTE was given.
            EXPECT_EQ(ids[row.second], std::stoi(reference[1].str()))
                << document;
        }
    }
}

// An edit of a note meets the other leg's deletion of its reference as a
// conflict that keeps the reference and the edited note; whatever the
// legs do, the notes part holds exactly the notes the body refers to and
// the separators.
TEST_F(DocxStoryMergeTest, EveryNoteOfTheResultIsReferredToAndNoEditOfOneIsLostSilently) {
    // The kind is "footnote" or "endnote"; the element and part names of both follow from it, so
    // one table of cases serves for both.
    const auto noted = [](const std::string& kind, const std::string& text, int id) {
        return p(textRun(text) + "<w:r><w:" + kind + "Reference w:id=\"" + std::to_string(id) + "\"/></w:r>");
    };
    const auto note = [](const std::string& kind, int id, const std::string& text) {
        return "<w:" + kind + " w:id=\"" + std::to_string(id) + "\">" + storyPara(text) + "</w:" + kind + ">";
    };
    // A body of two paragraphs, each with its note, apart, and the notes part.
    struct Version {
        // Only first and one may be left empty. The second paragraph and its note are written in
        // every version, so an empty string there would give an empty paragraph or note instead of
        // a deletion.
        std::string first, second; // the paragraphs' texts; empty: the paragraph is deleted
        std::string one, two;      // the notes' texts; empty: the note is deleted
    };
    const Version base = {"Alpha beta gamma.", "Second sentence.", "Note one.", "Note two."};
    const Version editsNote = {base.first, base.second, "Note one edited.", base.two};
    // The paragraph goes but its note stays in the notes part, where nothing refers to it any
    // more. The next version removes both, and the merge is expected to treat the two alike.
    const Version deletesFirst = {"", base.second, base.one, base.two};
    const Version deletesFirstAndNote = {"", base.second, "", base.two};
    // Status 1 marks the cases where an edit meets a deletion or another edit of the same
    // paragraph; the result is still written and must hold the kept texts listed here.
    const struct {
        const char* name;
        const char* kind;
        Version leg1, leg2;
        int status;
        std::string body, notes; // texts of the result; the notes' in ascending order
    } rows[] = {
        {"leg 1 edits the note, leg 2 deletes its paragraph", "footnote", editsNote, deletesFirst, 1,
         "Alpha beta gamma.Middle.Second sentence.", "Note one edited.Note two."},
        {"leg 2 also deletes the note", "footnote", editsNote, deletesFirstAndNote, 1,
         "Alpha beta gamma.Middle.Second sentence.", "Note one edited.Note two."},
        {"leg 2 edits the note, leg 1 deletes its paragraph", "footnote", deletesFirst, editsNote, 1,
         "Alpha beta gamma.Middle.Second sentence.", "Note one edited.Note two."},
        {"an endnote edited and its paragraph deleted", "endnote", editsNote, deletesFirst, 1,
         "Alpha beta gamma.Middle.Second sentence.", "Note one edited.Note two."},
        {"a deleted paragraph takes its note", "footnote", base, deletesFirstAndNote, 0, "Middle.Second sentence.",
         "Note two."},
        // Both edit the one paragraph, which merges as a whole: both versions
        // stay, each with its note.
        {"the paragraph of an edited note edited", "footnote", editsNote,
         {"Omega beta gamma.", base.second, base.one, base.two}, 1, "Alpha beta gamma.Omega beta gamma.Middle.Second sentence.",
         "Note one edited.Note one.Note two."},
        {"each leg edits a note", "endnote", editsNote, {base.first, base.second, base.one, "Note two edited."}, 0,
         "Alpha beta gamma.Middle.Second sentence.", "Note one edited.Note two edited."},
        {"the notes unchanged", "footnote", {base.first, "Second sentence edited.", base.one, base.two},
         {"Omega beta gamma.", base.second, base.one, base.two}, 0, "Omega beta gamma.Middle.Second sentence edited.",
         "Note one.Note two."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string kind = row.kind;
        // In each input the first paragraph refers to note 1 and the second to note 2, with
        // "Middle." between them to keep edits of the two paragraphs apart.
        inputs([&](Package& package, int i) {
            const Version& v = i == 0 ? base : i == 1 ? row.leg1 : row.leg2;
            package.parts["/word/document.xml"].bytes =
                "<w:document" + theStoryNamespaces + "><w:body>" + (v.first.empty() ? "" : noted(kind, v.first, 1)) +
                storyPara("Middle.") + noted(kind, v.second, 2) + "</w:body></w:document>";
            const std::string separators =
                "<w:" + kind + " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:" + kind +
                "><w:" + kind + " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                "</w:r></w:p></w:" + kind + ">";
            withPart(package, kind + "s.xml", kind + "s",
                     separators + (v.one.empty() ? "" : note(kind, 1, v.one)) + note(kind, 2, v.two),
                     kind + "s+xml", kind + "s");
        });
        fs::remove(dir / "result.docx");
        // The program is run directly, without the options merge() adds, so the default for
        // word-by-word merging applies. That also leaves out the clean-up in merge(), which is why
        // the old result is removed just before.
        const RunResult r = run("-m -b base.docx -1 leg1.docx -2 leg2.docx -r result.docx");
        ASSERT_EQ(row.status, r.status) << r.log;
        const std::string document = resultPart("/word/document.xml");
        const std::string notes = resultPart("/word/" + kind + "s.xml");
        EXPECT_EQ(row.body, textOf(document)) << document;
        static const std::regex text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
        // The multiset sorts the texts, so the expected string does not depend on the order in
        // which the notes are written. A blank sorts before a full stop, which puts "Note one
        // edited." ahead of "Note one.".
        std::multiset<std::string> noteTexts;
        for (std::sregex_iterator it(notes.begin(), notes.end(), text), end; it != end; ++it)
            noteTexts.insert((*it)[1].str());
        std::string joined;
        for (const std::string& text : noteTexts)
            joined += text;
        EXPECT_EQ(row.notes, joined) << notes;
        // The ordinary notes and the references name the same ids, once each.
        const std::regex ordinary("<w:" + kind + " w:id=\"(-?\\d+)\"");
        // A special note has w:type directly after the element name, while the pattern above wants
        // w:id there, so no note is counted by both.
        const std::regex special("<w:" + kind + " w:type=\"[^\"]+\" w:id=\"(-?\\d+)\"");
        const std::regex reference("<w:" + kind + "Reference w:id=\"(-?\\d+)\"");
        std::multiset<std::string> noteIds, referenceIds;
        for (std::sregex_iterator it(notes.begin(), notes.end(), ordinary), end; it != end; ++it)
            noteIds.insert((*it)[1].str());
        for (std::sregex_iterator it(document.begin(), document.end(), reference), end; it != end; ++it)
            referenceIds.insert((*it)[1].str());
        // Comparing multisets finds an unreferenced note, a reference without its note, and an id
        // used twice on one side only.
        EXPECT_EQ(noteIds, referenceIds) << notes << "\n" << document;
        EXPECT_EQ(2, std::distance(std::sregex_iterator(notes.begin(), notes.end(), special), std::sregex_iterator()))
            << notes;
    }
}

// The results of three fields of one instruction come back to their own
// fields after a merge of other paragraphs.
TEST_F(DocxStoryMergeTest, FieldResultsReturnToTheirFields) {
    // The three captions have the same instruction and differ only in their results 1, 2 and 3, so
    // a result put back into the wrong field shows up as a changed order in the text.
    std::string captions;
    for (int n = 1; n <= 3; ++n)
        captions += p(textRun("Figure ") + field("SEQ Figure \\* ARABIC", std::to_string(n)));
    // The legs edit the paragraphs before and after the captions, which are the same in all three
    // inputs.
    const std::string bodies[3] = {storyPara("one") + captions + storyPara("two"), storyPara("ONE") + captions + storyPara("two"),
                                   storyPara("one") + captions + storyPara("TWO")};
    inputs(bodies);
    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    const std::string document = resultPart("/word/document.xml");
    EXPECT_EQ("ONEFigure 1Figure 2Figure 3TWO", textOf(document)) << document;
    EXPECT_EQ(3u, occurrences(document, "SEQ Figure"));
}

// A field result that one leg edited survives a merge with the other leg's
// edits elsewhere; results both legs edited differently are a conflict, and
// leg 1's stays.
TEST_F(DocxStoryMergeTest, AFieldResultEditedByOneLegSurvives) {
    // The field spans two paragraphs: it begins in the first and ends in the second, so its result
    // is a whole paragraph's text and part of the next. The entry is the number at the end of the
    // first.
    const auto toc = [](const std::string& entry) {
        return p("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o "
                 "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                 textRun("Chapter one " + entry)) +
               p(textRun("Chapter two") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    };
    const std::string tail = storyPara("middle") + storyPara("last");
    // The base holds toc("1"), so a leg with that value has left the result alone, and 7 or 8 is
    // an edit. Where both legs edit it differently, the text must show leg 1's 7 and no trace of
    // the 8.
    const struct {
        const char* name;
        std::string leg1, leg2;
        int status;
        std::string text;
    } rows[] = {
        {"leg 2 edits the result", storyPara("FIRST") + toc("1") + tail, storyPara("first") + toc("7") + tail, 0,
         "FIRSTChapter one 7Chapter twomiddlelast"},
        {"leg 1 edits the result", storyPara("first") + toc("7") + tail, storyPara("first") + toc("1") + storyPara("middle") +
                                                                        storyPara("LAST"),
         0, "firstChapter one 7Chapter twomiddleLAST"},
        {"both legs edit it alike", storyPara("FIRST") + toc("7") + tail, storyPara("first") + toc("7") + tail, 0,
         "FIRSTChapter one 7Chapter twomiddlelast"},
        {"both legs edit it differently", storyPara("FIRST") + toc("7") + tail, storyPara("first") + toc("8") + tail, 1,
         "FIRSTChapter one 7Chapter twomiddlelast"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bodies[3] = {storyPara("first") + toc("1") + tail, row.leg1, row.leg2};
        inputs(bodies);
        const RunResult r = merge();
        ASSERT_EQ(row.status, r.status) << r.log;
        const std::string document = resultPart("/word/document.xml");
        EXPECT_EQ(row.text, textOf(document)) << document;
        // The instruction must appear once even in the conflict, so that keeping one result does
        // not leave a second copy of the field.
        EXPECT_EQ(1u, occurrences(document, "TOC \\o"));
    }
}

// Two tables that a merge brings together stay two tables: an empty
// paragraph goes between them.
TEST_F(DocxStoryMergeTest, TablesBroughtTogetherStayApart) {
    // Leg 1 deletes the paragraph between the tables, and leg 2 changes only the first paragraph.
    // The merged body therefore has the two tables next to each other, which Word would show as
    // one.
    const std::string bodies[3] = {storyPara("first") + storyTable("A") + storyPara("between") + storyTable("B") + storyPara("last"),
                                   storyPara("first") + storyTable("A") + storyTable("B") + storyPara("last"),
                                   storyPara("FIRST") + storyTable("A") + storyPara("between") + storyTable("B") + storyPara("last")};
    inputs(bodies);
    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    const std::string document = resultPart("/word/document.xml");
    EXPECT_EQ("FIRSTABlast", textOf(document));
    const std::size_t firstEnd = document.find("</w:tbl>");
    ASSERT_NE(std::string::npos, firstEnd);
    // The closing tag </w:tbl> has 8 characters, so this is exactly what stands between the end of
    // the first table and the start of the second.
    const std::string gap = document.substr(firstEnd + 8, document.find("<w:tbl>", firstEnd) - firstEnd - 8);
    EXPECT_EQ("<w:p/>", gap) << document;
}

// Shapetype templates are put back before their first use, the base's
// first and a leg's for a shape only that leg has; drawing ids given
// afresh never meet those of a header written unchanged.
TEST_F(DocxStoryMergeTest, TemplatesAndDrawingIdsAfterAMerge) {
    inputs([](Package& package, int i) {
        // Every input holds the shape of template 75, but only leg 1 adds one of template 202,
        // along with the template itself. The edits of "one" and "two" make sure that each leg
        // changes the body.
        const std::string bodies[3] = {
            p(shape("_x0000_t75", true)) + storyPara("one") + p(drawing(1)) + storyPara("two"),
            p(shape("_x0000_t75", true)) + storyPara("ONE") + p(shape("_x0000_t202", true)) + p(drawing(1)) + storyPara("two"),
            p(shape("_x0000_t75", true)) + storyPara("one") + p(drawing(1)) + storyPara("TWO"),
        };
        package.parts["/word/document.xml"].bytes =
            "<w:document" + theStoryNamespaces + "><w:body>" + bodies[i] + "</w:body></w:document>";
        // The header is the same in all inputs, and its drawing has the id 1, as does the one in
        // the body. The clash is there from the start, and the ids of the merged body have to
        // avoid it.
        withPart(package, "header1.xml", "hdr", p(drawing(1)) + storyPara("header"), "header+xml", "header");
    });
    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    const std::string document = resultPart("/word/document.xml");
    EXPECT_EQ(1u, occurrences(document, "<v:shapetype id=\"_x0000_t75\"")) << document;
    EXPECT_EQ(1u, occurrences(document, "<v:shapetype id=\"_x0000_t202\"")) << document;
    // A shape refers back to its template, so the template has to be found before the first use of
    // its id in a type attribute.
    EXPECT_LT(document.find("<v:shapetype id=\"_x0000_t202\""), document.find("type=\"#_x0000_t202\""));
    // Every docPr id of the result is its own.
    const std::multiset<std::string> ids = drawingIds({document, resultPart("/word/header1.xml")});
    EXPECT_EQ(2u, ids.size());
    // The set drops repeated ids, so the sizes are equal only when no id occurs twice across the
    // body and the header.
    EXPECT_EQ(ids.size(), std::set<std::string>(ids.begin(), ids.end()).size());
}

// A list paragraph with its text.
std::string listItem(int numId, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(numId) +
           "\"/></w:numPr></w:pPr>" + textRun(text) + "</w:p>";
}

// A numbering part of a decimal and a bullet list under the ids given.
std::string twoLists(int decimal, int bullet) {
    // The definitions are fixed, 10 for decimal and 11 for bullet; the arguments only choose which
    // w:num points to which. So twoLists(2, 1) makes list 2 the decimal one and list 1 the bullet
    // one.
    const auto abstract = [](int id, const char* format) {
        return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) +
               "\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + format +
               "\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>";
    };
    const auto num = [](int id, int abstract) {
        return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstract) +
               "\"/></w:num>";
    };
    // The schema wants all abstract definitions before the first w:num.
    return abstract(10, "decimal") + abstract(11, "bullet") + num(decimal, 10) + num(bullet, 11);
}

// The w:val of every numId element of a part, in document order.
std::vector<std::string> listReferences(const std::string& part) {
    // This matches the numId element in a paragraph's list properties but not the attribute of the
    // same name on w:num.
    static const std::regex reference("<w:numId w:val=\"(\\d+)\"");
    std::vector<std::string> ids;
    for (std::sregex_iterator it(part.begin(), part.end(), reference), end; it != end; ++it)
        ids.push_back((*it)[1].str());
    return ids;
}

// The id under which a written numbering part holds the list of that format.
std::string listId(const std::string& numbering, const std::string& format) {
    // What comes back is the id of the abstract definition. The test compares it directly with the
    // w:numId values of paragraphs, which relies on the written part giving a list the same number
    // as its definition.
    static const std::regex definition("<w:abstractNum [^>]*w:abstractNumId=\"(\\d+)\"[^>]*>(.*?)</w:abstractNum>");
    for (std::sregex_iterator it(numbering.begin(), numbering.end(), definition), end; it != end; ++it)
        if ((*it)[2].str().find("w:numFmt w:val=\"" + format + "\"") != std::string::npos)
            return (*it)[1].str();
    // An empty string means that no definition has the format. If both formats were missing, the
    // test's check that the two ids differ would fail.
    return std::string();
}

// Leg 1 adds a header with a drawing and a paragraph of the bullet list,
// and leg 2 a drawing to the body; leg 1 numbers its lists the other way
// round from the base. In the result the header's paragraph names the
// bullet list and its drawing has an id no drawing of the body has.
TEST_F(DocxStoryMergeTest, AHeaderOneLegAddsFollowsTheMergedListsAndDrawingIds) {
    inputs([](Package& package, int i) {
        // Leg 1 swaps the numbers: its list 1 is the bullet list, while list 1 of the base and leg
        // 2 is the decimal one. A header copied with its number unchanged could thus end up in the
        // wrong list.
        const int decimal = i == 1 ? 2 : 1, bullet = i == 1 ? 1 : 2;
        // The numbering part has to be added before the header: it takes the first relationship id
        // and the header the next, which is the rId11 named in leg 1's section properties.
        withPart(package, "numbering.xml", "numbering", twoLists(decimal, bullet), "numbering+xml", "numbering");
        std::string body = listItem(decimal, "one") + storyPara("two");
        if (i == 1) {
            withPart(package, "header1.xml", "hdr", p(drawing(1)) + listItem(bullet, "header item"), "header+xml",
                     "header");
            body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId11\"/></w:sectPr>";
        }
        // Leg 2's drawing has the id 1, the same as the one in leg 1's header, so the two meet
        // only in the merged result and one of them has to change.
        if (i == 2)
            body = p(drawing(1)) + body;
        package.parts["/word/document.xml"].bytes =
            "<w:document" + theStoryNamespaces + "><w:body>" + body + "</w:body></w:document>";
    });
    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    const std::string document = resultPart("/word/document.xml");
    const std::string header = resultPart("/word/header1.xml");
    const std::string numbering = resultPart("/word/numbering.xml");
    ASSERT_NE(std::string(), header);
    EXPECT_EQ("header item", textOf(header));
    const std::string decimal = listId(numbering, "decimal"), bullet = listId(numbering, "bullet");
    ASSERT_NE(decimal, bullet) << numbering;
    // The one list paragraph of the body must name the decimal list, although the inputs call that
    // list 1 or 2, and comparing whole vectors also rules out any further reference.
    EXPECT_EQ(std::vector<std::string>{decimal}, listReferences(document)) << document;
    EXPECT_EQ(std::vector<std::string>{bullet}, listReferences(header)) << header;
    const std::multiset<std::string> ids = drawingIds({document, header});
    EXPECT_EQ(2u, ids.size());
    EXPECT_EQ(ids.size(), std::set<std::string>(ids.begin(), ids.end()).size()) << document << "\n" << header;
}

// Both legs change the page differently: size, margins, borders and page
// numbering come as one unit from the input saved last, whichever leg that
// is, while the rest of the section properties and the body merge.
TEST_F(DocxStoryMergeTest, PagePropertiesComeWholeFromTheNewestInput) {
    // The three versions differ in size and margins, leg 1 alone adds page numbering and leg 2
    // alone adds borders. A merge setting by setting could combine them; the expected result never
    // holds such a mixture.
    const std::string page[3] = {
        "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
        "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>",
        "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"720\" w:right=\"1440\" w:bottom=\"1440\" "
        "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/><w:pgNumType w:start=\"5\"/>",
        "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
        "w:bottom=\"1440\" w:left=\"2000\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
        "<w:pgBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"24\" w:color=\"auto\"/></w:pgBorders>"};
    // Leg 1 adds columns, in the schema's place after the page properties.
    const std::string columns[3] = {"", "<w:cols w:num=\"2\"/>", ""};
    const std::string bodies[3] = {storyPara("one") + storyPara("mid") + storyPara("two"), storyPara("ONE") + storyPara("mid") + storyPara("two"),
                                   storyPara("one") + storyPara("mid") + storyPara("TWO")};
    const struct {
        const char* name;
        // The times are written as each package's modification date, and newest is the index of
        // the latest, which selects the expected entry of page. The second row moves only leg 1's
        // date, from 2021 to 2023, and so turns the choice round.
        std::string modified[3];
        int newest;
    } rows[] = {
        {"leg 2 saved last", {"2020-01-01T00:00:00Z", "2021-01-01T00:00:00Z", "2022-01-01T00:00:00Z"}, 2},
        {"leg 1 saved last", {"2020-01-01T00:00:00Z", "2023-01-01T00:00:00Z", "2022-01-01T00:00:00Z"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        inputs([&](Package& package, int i) {
            package.parts["/word/document.xml"].bytes = "<w:document" + theStoryNamespaces + "><w:body>" + bodies[i] +
                                                        "<w:sectPr>" + page[i] + columns[i] +
                                                        "</w:sectPr></w:body></w:document>";
            package.core(row.modified[i], "Editor " + std::to_string(i));
        });
        const RunResult r = merge();
        ASSERT_EQ(0, r.status) << r.log;
        const std::string document = resultPart("/word/document.xml");
        EXPECT_EQ("ONEmidTWO", textOf(document)) << document;
        const std::size_t at = document.find("<w:sectPr>");
        ASSERT_NE(std::string::npos, at) << document;
        // The whole section is compared, 11 being the length of its closing tag. When leg 2 is the
        // newest, its size, margins and borders stand without leg 1's page numbering, yet leg 1's
        // columns are still there, because they are merged apart from the page unit.
        EXPECT_EQ("<w:sectPr>" + page[row.newest] + columns[1] + "</w:sectPr>",
                  document.substr(at, document.find("</w:sectPr>", at) + 11 - at));
    }
}

} // namespace docx_story_merge_test
