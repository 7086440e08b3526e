// Word-processing documents merged word by word from the command line (the
// default): edits of both legs inside one paragraph or header paragraph
// merge, run properties and hyperlinks survive the rebuilt runs, the same
// word changed two ways is a marked conflict, paragraphs that are too
// different or have no text form merge whole, and the results open in a
// real word processor.

#include "apps/dovetel/tests/office_suite.h"
#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace docx_word_merge_test {

using dovetel_test::readFile;
using dovetel_test::RunResult;
using namespace wordtest;

// Counts the non-overlapping matches of an ECMAScript regular expression, not of a plain string,
// so callers escape for the regex as well as for the C++ literal: "\\d+" matches the digits of an
// id. The patterns in the tests hold whole stretches of markup, which works because entry() has
// closed the gaps between the tags.
std::size_t count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// The part of the package, without the indentation between its tags.
std::string entry(const std::string& package, const std::string& name) {
    // Takes out white space between two tags only where a line break directly follows the ">", so
    // a run that holds just spaces, as in "<w:t> </w:t>", keeps its text. Static, so that it is
    // compiled once and not on each call.
    static const std::regex indentation(">\n\\s*<");
    for (const auto& e : packagetest::readEntries(package))
        if (e.first == name)
            return std::regex_replace(e.second, indentation, "><");
    // A part that is not in the package gives an empty string and no failure of its own; it shows
    // only in what the caller then compares or counts.
    return std::string();
}

// The edits below name words of these two sentences, so a change of wording here must keep
// "quick", "lazy" and "nobody", and the expected texts that are written out in full have to
// follow.
const std::string theFox = "The quick brown fox jumps over the lazy dog.";
const std::string theSecond = "A second paragraph nobody changes at all.";

// The sentence with one word replaced.
std::string with(std::string text, const std::string& word, const std::string& by) {
    // Replaces the first occurrence only, and as a substring: the word may also be found inside a
    // longer word or, when the text is a block of XML, inside a tag, so choose one that first
    // occurs where the edit is meant. A word that does not occur makes find() return npos, and
    // replace() then throws std::out_of_range, so a mistyped word cannot pass as an unchanged leg.
    // An empty `by` deletes the word.
    return text.replace(text.find(word), word.size(), by);
}

// Gives the blocks a header that is the same in every story built here, so the header has no
// change to merge; the row about headers spells out its stories instead.
Story body(const std::vector<std::string>& blocks) {
    return {blocks, {p("Company header for the draft")}};
}

class DocxWordMergeTest : public dovetel_test::ProgramTest {
protected:
    // The base class's set-up has to be called by name, since an override replaces it. The
    // temporary folder of its own is what lets a test demand that temporaryFiles() is 0 after a
    // merge.
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // Merges the three stories into `name`; the legs were saved after the base.
    RunResult merge(const Story (&stories)[3], const std::string& name, const std::string& options) {
        // The author names come back in the w:author attributes that the patterns of the first
        // test look for, so the two must change together. The three inputs are overwritten by the
        // next call, while a result stays as long as `name` differs, which the later reads and the
        // conversion in one go depend on.
        wordPackage(stories[0], "2020-01-01T10:00:00Z", "Base Author").write((dir / "base.docx").string());
        wordPackage(stories[1], "2021-01-01T10:00:00Z", "Leg One").write((dir / "leg1.docx").string());
        wordPackage(stories[2], "2022-01-01T10:00:00Z", "Leg Two").write((dir / "leg2.docx").string());
        // The options go last, after the result's name, so an empty string leaves the default
        // mode.
        return run("-m -b base.docx -1 leg1.docx -2 leg2.docx -r " + name + " --memory.profiling 1 " + options);
    }
};

TEST_F(DocxWordMergeTest, EditsOfBothLegsInOneParagraphMergeWordByWord) {
    // Three runs, the middle one bold. The legs change "Some" in the first run and "there" in the
    // last, so the paragraph has to be rebuilt around a bold run that neither leg touched, and the
    // bold must not spread to its neighbours.
    const std::string bold =
        paragraph(textRun("Some ") + textRun("bold words", "<w:b/>") + textRun(" stay bold here and there."));
    // The legs edit the text before and after the link and leave the link alone. The result is
    // expected to carry it as a field: begin, the HYPERLINK instruction with the address,
    // separate, the shown text, end.
    const std::string link = paragraph(textRun("See ") + hyperlink("http://example.com/docs", "the docs") +
                                       textRun(" for more details today."));
    // The break sits between two texts of one run. The legs change different words, "one" and
    // "goes", which would merge word by word in plain text; here the expected outcome is status 1
    // with leg 1's paragraph followed by leg 2's. The break adds nothing to the compared text,
    // hence "hereand".
    const std::string pageBreak =
        paragraph("<w:r><w:t>Chapter one ends here</w:t><w:br w:type=\"page\"/><w:t>and goes on</w:t></w:r>");
    // Not a word in common: past the share of changes a text merge takes.
    const std::string anew = "Nothing of the original sentence is left in this one!";
    // One merge per row. An empty `texts` or `header` means that it is not compared, not that it
    // must be empty; empty pattern lists check nothing. Rows that expect tracked changes leave
    // `texts` empty and look for the marked runs by pattern.
    const struct {
        const char* name;
        // In the order merge() takes them: base, leg 1, leg 2.
        Story stories[3];
        std::string options;
        // The exit status: 0 for a merge without conflict, 1 when a conflict is left in the
        // written result. Status 2, a refused merge without a result, is tested after the loop.
        int status;
        std::string texts;                // of the body's paragraphs
        std::vector<std::string> present; // patterns in the body
        std::vector<std::string> absent;
        std::string header; // text of the merged header
    } rows[] = {
        {"different words of one paragraph",
         {body({p(theFox), p(theSecond)}), body({p(with(theFox, "quick", "slow")), p(theSecond)}),
          body({p(with(theFox, "lazy", "sleepy")), p(theSecond)})},
         "",
         0,
         "The slow brown fox jumps over the sleepy dog.|" + theSecond + "|",
         {},
         {"<w:ins ", "<w:del "},
         ""},
        {"every change marked when asked",
         {body({p(theFox)}), body({p(with(theFox, "quick", "slow"))}), body({p(with(theFox, "lazy", "sleepy"))})},
         "--docx.merge.trackChanges 1",
         0,
         "",
         {"<w:del w:id=\"\\d+\" w:author=\"Leg One\"[^>]*><w:r><w:delText>quick</w:delText>",
          "<w:ins w:id=\"\\d+\" w:author=\"Leg One\"[^>]*><w:r><w:t>slow</w:t>",
          "<w:del w:id=\"\\d+\" w:author=\"Leg Two\"[^>]*><w:r><w:delText>lazy</w:delText>",
          "<w:ins w:id=\"\\d+\" w:author=\"Leg Two\"[^>]*><w:r><w:t>sleepy</w:t>"},
         {},
         ""},
        {"partly bold words keep their bold",
         {body({bold}), body({with(bold, "Some", "Several")}), body({with(bold, "there", "everywhere")})},
         "",
         0,
         "Several bold words stay bold here and everywhere.|",
         {"<w:rPr><w:b/></w:rPr><w:t[^>]*>bold words</w:t>"},
         {"<w:b/></w:rPr><w:t[^>]*>[^<]*(Several|stay|everywhere)", "<w:ins ", "<w:del "},
         ""},
        {"the same word changed two ways",
         {body({p(theFox)}), body({p(with(theFox, "quick", "slow"))}), body({p(with(theFox, "quick", "fast"))})},
         "",
         1,
         "",
         {"<w:del w:id=\"\\d+\" w:author=\"Leg One / Leg Two\"[^>]*><w:r><w:delText>quick</w:delText>",
          "<w:ins w:id=\"\\d+\" w:author=\"Leg One\"[^>]*><w:r><w:t>slow</w:t>",
          "<w:ins w:id=\"\\d+\" w:author=\"Leg Two\"[^>]*><w:r><w:t>fast</w:t>"},
         {},
         ""},
        {"a rebuilt hyperlink",
         {body({link}), body({with(link, "See", "Read")}), body({with(link, "today", "tomorrow")})},
         "",
         0,
         "Read the docs for more details tomorrow.|",
         {"<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText[^>]*> HYPERLINK \"http://example.com/docs\" "
          "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t[^>]*>the docs</w:t>"
          "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/>"},
         {},
         ""},
        {"a page break keeps its paragraph whole",
         {body({pageBreak}), body({with(pageBreak, "one", "ONE")}), body({with(pageBreak, "goes", "GOES")})},
         "",
         1,
         "Chapter ONE ends hereand goes on|Chapter one ends hereand GOES on|",
         {},
         {},
         ""},
        {"a paragraph too different merges whole",
         {body({p(theFox)}), body({p(anew)}), body({p(with(theFox, "lazy", "sleepy"))})},
         "",
         1,
         anew + "|" + with(theFox, "lazy", "sleepy") + "|",
         {},
         {},
         ""},
        {"a header paragraph",
         {body({p(theSecond)}), {{p(theSecond)}, {p("Firm header for the draft")}},
          {{p(theSecond)}, {p("Company header for the final")}}},
         "",
         0,
         theSecond + "|",
         {},
         {},
         "Firm header for the final|"},
        {"the whole body as one passage",
         {body({p(theFox), p(theSecond)}), body({p(with(theFox, "quick", "slow")), p(theSecond), p("Added.")}),
          body({p(with(theFox, "lazy", "sleepy")), p(with(theSecond, "nobody", "no one"))})},
         "--docx.merge.wordByWord all",
         0,
         "The slow brown fox jumps over the sleepy dog.|A second paragraph no one changes at all.|Added.|",
         {"</w:p><w:sectPr>"},
         {"<w:ins ", "<w:del "},
         ""},
        {"blocks only when asked",
         {body({p(theFox)}), body({p(with(theFox, "quick", "slow"))}), body({p(with(theFox, "lazy", "sleepy"))})},
         "--docx.merge.wordByWord no",
         1,
         with(theFox, "quick", "slow") + "|" + with(theFox, "lazy", "sleepy") + "|",
         {},
         {},
         ""},
    };
    // Results of the rows without options, collected so that the word processor is started once
    // for all of them and not once per row.
    std::vector<std::string> converted;
    // The file names carry the row's index, so the checks after the loop find a result by the
    // row's name and still work when rows are added or moved.
    std::map<std::string, std::string> resultOf; // by row name
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::string name = "result" + std::to_string(i) + ".docx";
        resultOf[row.name] = name;
        const RunResult result = merge(row.stories, name, row.options);
        // An ASSERT leaves the whole test, not just this row: with an unexpected status the result
        // may not be there to read, and the checks below would only add noise.
        ASSERT_EQ(row.status, result.status) << result.log << result.err;
        EXPECT_EQ(0u, temporaryFiles());
        const std::string document = entry((dir / name).string(), "/word/document.xml");
        if (!row.texts.empty()) {
            EXPECT_EQ(row.texts, paragraphTexts(document)) << document;
        }
        // At least one match is enough here, while a pattern in `absent` must not match at all.
        // The absent "<w:ins " and "<w:del " end in a space, so they stand for the change elements
        // and not for longer names such as w:delText.
        for (const std::string& pattern : row.present)
            EXPECT_LT(0u, count(document, pattern)) << pattern << "\n" << document;
        for (const std::string& pattern : row.absent)
            EXPECT_EQ(0u, count(document, pattern)) << pattern << "\n" << document;
        if (!row.header.empty()) {
            EXPECT_EQ(row.header, paragraphTexts(entry((dir / name).string(), "/word/header1.xml")));
        }
        // Rows with options are checked by their XML alone and are not opened in the word
        // processor.
        if (row.options.empty())
            converted.push_back(name);
    }
    // A whole body with a table has no text form: nothing is written.
    const std::string table = "<w:tbl><w:tr><w:tc>" + p("cell") + "</w:tc></w:tr></w:tbl>";
    // The legs change different words of the paragraph, which merges without conflict in the first
    // row above, so the unchanged table is what makes the difference here.
    const Story tables[3] = {body({p(theFox), table}), body({p(with(theFox, "quick", "slow")), table}),
                             body({p(with(theFox, "lazy", "sleepy")), table})};
    const RunResult refused = merge(tables, "refused.docx", "--docx.merge.wordByWord all");
    // Status 2 has to come with no result file and no temporary file left behind, and with the
    // reason in the log.
    EXPECT_EQ(2, refused.status) << refused.log;
    EXPECT_FALSE(fs::exists(dir / "refused.docx"));
    EXPECT_EQ(0u, temporaryFiles());
    EXPECT_NE(std::string::npos, refused.log.find("the body cannot be merged as one text passage")) << refused.log;

    // A page break stays a page break in both versions.
    const std::string pageBreaks =
        entry((dir / resultOf["a page break keeps its paragraph whole"]).string(), "/word/document.xml");
    // Exactly two, one for each leg's version of the paragraph. The text comparison in the loop
    // cannot show this, as the break leaves no trace in the paragraph's text.
    EXPECT_EQ(2u, count(pageBreaks, "<w:br w:type=\"page\"/>"));

    // One start of the word processor converts the default-mode results.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    // Comes after the checks on the XML because the skip above ends the test: without a word
    // processor those checks have still run. The converted texts are read from the folder "opened"
    // below `dir`.
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, converted, "txt:Text")) << readFile(dir / "office.log");
    // Each `row` must repeat a name from the table above to the letter, since an unknown name
    // makes resultOf give an empty file name. The text is searched for and not compared whole, so
    // for the conflict it is enough that "slow", one of the two versions, can be read.
    const struct {
        const char* row;
        const char* text;
    } expected[] = {
        {"different words of one paragraph", "The slow brown fox jumps over the sleepy dog."},
        {"partly bold words keep their bold", "Several bold words stay bold here and everywhere."},
        {"the same word changed two ways", "slow"},
        {"a rebuilt hyperlink", "Read the docs for more details tomorrow."},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.row);
        // Only the extension changes: "result0.docx" is read back as "opened/result0.txt".
        const fs::path text = dir / "opened" / fs::path(resultOf[row.row]).replace_extension(".txt");
        EXPECT_NE(std::string::npos, readFile(text).find(row.text)) << readFile(text);
    }
}

// The paragraph texts, each ended by "|", once every tracked change is
// accepted (or rejected): the other side's runs go, and a paragraph whose
// mark goes runs on into the next.
std::string settledTexts(const std::string& document, bool accept) {
    // After "<w:p" comes either ">" or a space, so that "<w:pPr>" does not start a paragraph. The
    // dot does not match a line break, so the document should come from entry(), which has joined
    // the indented lines.
    static const std::regex paragraphs("<w:p>.*?</w:p>|<w:p [^>]*>.*?</w:p>");
    // Accepting drops what was deleted, rejecting drops what was inserted; the rest of the
    // function is the same for both.
    const std::string gone = accept ? "del" : "ins";
    // The space after the name keeps w:delText from being taken for the start of a w:del element.
    const std::regex goneRuns("<w:" + gone + " [^>]*>.*?</w:" + gone + ">");
    // A paragraph mark is itself tracked by an element in the run properties inside the paragraph
    // properties. The two lookaheads stop the search at the closing w:rPr and w:pPr, so that a
    // change to a run in the paragraph's text does not count as a change of its mark.
    const std::regex goneMark("<w:pPr>(?:(?!</w:pPr>).)*<w:rPr>(?:(?!</w:rPr>).)*<w:" + gone + " ");
    // Deleted text is held in w:delText, not w:t, and both are read because rejecting brings it
    // back. When accepting, it has already gone with its w:del element.
    static const std::regex text("<w:(?:t|delText)(?: [^>]*)?>([^<]*)</w:(?:t|delText)>");
    std::string out;
    for (std::sregex_iterator it(document.begin(), document.end(), paragraphs), end; it != end; ++it) {
        const std::string paragraph = it->str();
        // Kept in a variable because the iterators below point into this string and need it to
        // outlive the loop.
        const std::string runs = std::regex_replace(paragraph, goneRuns, "");
        for (std::sregex_iterator t(runs.begin(), runs.end(), text); t != std::sregex_iterator(); ++t)
            out += (*t)[1].str();
        // Looks in the paragraph as it came, not in `runs`, since taking out the changes can take
        // the mark's element along. Without the "|" the next paragraph's text joins on: if the
        // text and the mark of "B" are gone, "A", "B", "C" give "A|C|", and if only the mark of
        // "B" is gone, "A|BC|".
        if (!std::regex_search(paragraph, goneMark))
            out += "|";
    }
    return out;
}

// The paragraphs of a text the word processor wrote, each ended by "|".
std::string officeTexts(const std::string& text) {
    std::string out;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first paragraph and
    // fail the comparison. An empty text gives an empty result.
    for (std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; at < text.size();) {
        // On a last line without a line break find() gives npos, and min() turns that into the end
        // of the text, so the line is still read.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        // Lines may end in "\r\n" or "\n": "a\r\n\r\nb" gives "a||b|". The empty line keeps its
        // own "|", which is how an empty paragraph left by a merge becomes visible.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += line + "|";
        // A line break at the very end adds no further paragraph, since `at` then equals the size
        // and the loop stops.
        at = end + 1;
    }
    return out;
}

// A paragraph that one leg (or both) deletes next to one that a leg edits
// leaves no empty paragraph behind, in either order of the legs; accepting
// the tracked changes of the same merge gives the same paragraphs, and the
// word processor reads no empty paragraph either.
TEST_F(DocxWordMergeTest, AParagraphDeletedNextToAnEditedOneLeavesNoEmptyParagraph) {
    // A paragraph in a list style, so that the deletion is tried on paragraphs with properties of
    // their own as well as on plain ones.
    const auto item = [](const std::string& text) {
        return paragraph("<w:pPr><w:pStyle w:val=\"ListNumber\"/></w:pPr>" + textRun(text));
    };
    const std::string one = "First item of the list here.";
    const std::string two = "Second item of the list here.";
    const std::string three = "Third item of the list here.";
    const std::string edited = with(one, "First", "Opening");
    const std::string far = "A paragraph further down.";
    // In the first three rows one leg edits the first paragraph and the other deletes the second,
    // right next to it, and the third must follow the edited one directly. In the last row the
    // legs agree on both changes, and leg 2 alone edits the last paragraph, so that the two legs
    // still differ.
    const struct {
        const char* name;
        Story stories[3];
        std::string texts;
    } rows[] = {
        {"a list item",
         {body({item(one), item(two), item(three)}), body({item(edited), item(two), item(three)}),
          body({item(one), item(three)})},
         edited + "|" + three + "|"},
        {"plain paragraphs",
         {body({p(one), p(two), p(three)}), body({p(edited), p(two), p(three)}), body({p(one), p(three)})},
         edited + "|" + three + "|"},
        {"plain paragraphs, the legs the other way round",
         {body({p(one), p(two), p(three)}), body({p(one), p(three)}), body({p(edited), p(two), p(three)})},
         edited + "|" + three + "|"},
        {"both legs make the same edit and deletion",
         {body({item(one), item(two), item(three), p(theSecond), p(theFox), p(far)}),
          body({item(edited), item(three), p(theSecond), p(theFox), p(far)}),
          body({item(edited), item(three), p(theSecond), p(theFox), p(with(far, "down", "below"))})},
         edited + "|" + three + "|" + theSecond + "|" + theFox + "|" + with(far, "down", "below") + "|"},
    };
    std::vector<std::string> converted;
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::string plain = "deleted" + std::to_string(i) + ".docx";
        const std::string tracked = "deletedTracked" + std::to_string(i) + ".docx";
        const RunResult merged = merge(row.stories, plain, "");
        // An edit and a deletion in neighbouring paragraphs are no conflict here, with or without
        // tracked changes.
        ASSERT_EQ(0, merged.status) << merged.log << merged.err;
        const std::string document = entry((dir / plain).string(), "/word/document.xml");
        EXPECT_EQ(row.texts, paragraphTexts(document)) << document;
        const RunResult marked = merge(row.stories, tracked, "--docx.merge.trackChanges 1");
        ASSERT_EQ(0, marked.status) << marked.log << marked.err;
        const std::string trackedDocument = entry((dir / tracked).string(), "/word/document.xml");
        // The same expected texts serve both merges: a deleted paragraph whose mark were not
        // tracked as deleted too would show here as an extra "|".
        EXPECT_EQ(row.texts, settledTexts(trackedDocument, true)) << trackedDocument;
        // One name per row and in the rows' order, which the last loop relies on when it uses one
        // index for both. That holds because a failed ASSERT ends the test and does not skip a
        // row.
        converted.push_back(plain);
    }

    // One start of the word processor reads every default-mode result.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, converted, "txt:Text")) << readFile(dir / "office.log");
    for (std::size_t i = 0; i < converted.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const std::string text = readFile(dir / "opened" / fs::path(converted[i]).replace_extension(".txt"));
        EXPECT_EQ(rows[i].texts, officeTexts(text)) << text;
    }
}

// The paragraphs of a part, empty ones included, each ended by "|".
std::string everyParagraph(const std::string& part) {
    // The self-closed form comes first: for a paragraph with attributes and no content the second
    // form could otherwise take the "/" as part of the attributes and run on to the end of a later
    // paragraph, losing one from the count.
    static const std::regex paragraphs("<w:p(?: [^>]*)?/>|<w:p(?: [^>]*)?>.*?</w:p>");
    static const std::regex text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
    std::string out;
    for (std::sregex_iterator it(part.begin(), part.end(), paragraphs), end; it != end; ++it) {
        const std::string paragraph = it->str();
        for (std::sregex_iterator t(paragraph.begin(), paragraph.end(), text); t != std::sregex_iterator(); ++t)
            out += (*t)[1].str();
        // Added for a paragraph without text too, so the number of "|" is the number of
        // paragraphs.
        out += "|";
    }
    return out;
}

// In a run of equal paragraphs, empty or not, each leg typing into a
// different one gives one paragraph per base paragraph, each leg's text in
// its own, and status 0, merged word by word or whole; the word processor
// reads the same paragraphs.
TEST_F(DocxWordMergeTest, EachLegTypingIntoADifferentOfEqualParagraphsAddsNoParagraph) {
    // `count` paragraphs `text`, those at the 1-based places typed into, as
    // a story and as the texts of its paragraphs.
    typedef std::map<std::size_t, std::string> Typed;
    // The typed text is appended to the common one: "Item." at a typed place becomes "Item. Typed
    // by leg one.", and an empty paragraph becomes " Typed by leg one." with its leading space.
    const auto textAt = [](const std::string& text, const Typed& typed, std::size_t place) {
        const auto found = typed.find(place);
        return found == typed.end() ? text : text + found->second;
    };
    // A paragraph that stays empty is written as "<w:p/>", without any run; one that was typed
    // into is an ordinary paragraph with text.
    const auto story = [&textAt](std::size_t count, const std::string& text, const Typed& typed) {
        std::vector<std::string> blocks;
        for (std::size_t i = 1; i <= count; ++i) {
            const std::string here = textAt(text, typed, i);
            blocks.push_back(here.empty() ? "<w:p/>" : p(here));
        }
        return body(blocks);
    };
    // Builds the expected texts by the same textAt() as the stories, so the two cannot drift
    // apart. For six empty paragraphs typed into at 2 and 4 it gives "| Typed by leg one.|| Typed
    // by leg two.|||", six bars for six paragraphs.
    const auto texts = [&textAt](std::size_t count, const std::string& text, const Typed& typed) {
        std::string out;
        for (std::size_t i = 1; i <= count; ++i)
            out += textAt(text, typed, i) + "|";
        return out;
    };
    const std::string one = " Typed by leg one.", two = " Typed by leg two.";
    // Equal paragraphs give the merge no text by which to tell which one a leg typed into. The
    // rows vary the distance between the two places, the order of the legs, and the position, up
    // to the first and last paragraph, where there is no equal neighbour on one side.
    const struct {
        const char* name;
        std::size_t count;
        std::string text;
        std::size_t place1, place2;
    } rows[] = {
        {"empty paragraphs", 12, "", 3, 9},
        {"empty paragraphs, the legs in the other order", 12, "", 9, 3},
        {"empty paragraphs, neighbours but one", 6, "", 2, 4},
        {"equal paragraphs", 10, "Item.", 3, 8},
        {"equal paragraphs, the first and the last", 10, "Item.", 1, 10},
    };
    std::vector<std::string> converted, expected;
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto& row = rows[i];
        // The base has nothing typed, and each leg has its own text at its own place only.
        const Story stories[3] = {story(row.count, row.text, {}), story(row.count, row.text, {{row.place1, one}}),
                                  story(row.count, row.text, {{row.place2, two}})};
        const std::string both = texts(row.count, row.text, {{row.place1, one}, {row.place2, two}});
        for (const char* options : {"", "--docx.merge.wordByWord no"}) {
            SCOPED_TRACE(row.name + std::string(" ") + options);
            // Both merges of a row need a file of their own: "equal0.docx" for the default and
            // "equal0whole.docx" for merging by whole paragraphs.
            const std::string name = "equal" + std::to_string(i) + (*options ? "whole" : "") + ".docx";
            const RunResult merged = merge(stories, name, options);
            ASSERT_EQ(0, merged.status) << merged.log << merged.err;
            const std::string document = entry((dir / name).string(), "/word/document.xml");
            EXPECT_EQ(both, everyParagraph(document)) << document;
            // Only the default mode goes to the word processor. Both lists grow together, because
            // an index into `converted` must find its texts in `expected`.
            if (!*options) {
                converted.push_back(name);
                expected.push_back(both);
            }
        }
    }

    // One start of the word processor reads every default-mode result.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, converted, "txt:Text")) << readFile(dir / "office.log");
    for (std::size_t i = 0; i < converted.size(); ++i) {
        SCOPED_TRACE(converted[i]);
        const std::string text = readFile(dir / "opened" / fs::path(converted[i]).replace_extension(".txt"));
        EXPECT_EQ(expected[i], officeTexts(text)) << text;
    }
}

// Conflicts next to removed or changed paragraphs: the paragraphs come out
// whole, none twice and the untouched ones in their place; accepting or
// rejecting every tracked change gives the paragraphs of a leg or the base.
TEST_F(DocxWordMergeTest, ConflictsBetweenNeighbouringParagraphsKeepParagraphsWhole) {
    // A date field alone in its paragraph: the instruction in one run, the shown date as the
    // field's result in another. The first row has one leg remove it between two paragraphs that
    // both legs change alike.
    const std::string date = paragraph(
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> DATE \\@ "
        "\"dddd, MMMM d, yyyy\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
        textRun("Saturday, April 23, 2016") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    const std::string one = "Video provides a powerful way to help you prove your point.";
    const std::string three = "Lorem ipsum dolor sit amet, consectetuer adipiscing elit.";
    // Follows the changed paragraphs in both rows, so that an untouched paragraph which is moved
    // or repeated by the handling of the conflict shows up in the texts.
    const std::string four = "Sit amet, nobody touches this one.";
    // In the second row leg 1 removes "Paragraph two." and leg 2 "Paragraph three.". Both removals
    // take effect, leaving one and four, although the status reports a conflict; rejecting the
    // changes has to bring back both paragraphs in the base's order.
    const struct {
        const char* name;
        Story stories[3];
        std::string merged;   // texts of the result without tracked changes
        std::string accepted; // with them, every change accepted
        std::string rejected; // empty: not looked at
    } rows[] = {
        {"both legs change two paragraphs alike, one leg removes the field line between",
         {body({p(one), date, p(three), p(four)}),
          body({p(with(one, "your", "your nice")), date, p(with(three, " elit", "")), p(four)}),
          body({p(with(one, "your", "your nice")), p(with(three, " elit", "")), p(four)})},
         with(one, "your", "your nice") + "|" + with(three, " elit", "") + "|" + four + "|",
         with(one, "your", "your nice") + "|" + with(three, " elit", "") + "|" + four + "|",
         // A field removed in the result keeps no field result: not looked at here.
         ""},
        {"each leg removes one of two neighbouring paragraphs",
         {body({p("Paragraph one."), p("Paragraph two."), p("Paragraph three."), p(four)}),
          body({p("Paragraph one."), p("Paragraph three."), p(four)}),
          body({p("Paragraph one."), p("Paragraph two."), p(four)})},
         "Paragraph one.|" + four + "|",
         "Paragraph one.|" + four + "|",
         "Paragraph one.|Paragraph two.|Paragraph three.|" + four + "|"},
    };
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::string plain = "plain" + std::to_string(i) + ".docx";
        const std::string tracked = "tracked" + std::to_string(i) + ".docx";
        // The legs' changes meet: a conflict by the range rules.
        ASSERT_EQ(1, merge(row.stories, plain, "").status);
        // Tracking the changes alters how the result is written, not whether the merge counts as a
        // conflict.
        ASSERT_EQ(1, merge(row.stories, tracked, "--docx.merge.trackChanges 1").status);
        EXPECT_EQ(row.merged, paragraphTexts(entry((dir / plain).string(), "/word/document.xml")));
        const std::string document = entry((dir / tracked).string(), "/word/document.xml");
        EXPECT_EQ(row.accepted, settledTexts(document, true)) << document;
        if (!row.rejected.empty()) {
            EXPECT_EQ(row.rejected, settledTexts(document, false)) << document;
        }
    }
}

// The values of the attribute in the part.
std::set<std::string> valuesOf(const std::string& part, const std::string& pattern) {
    const std::regex re(pattern);
    std::set<std::string> values;
    for (std::sregex_iterator it(part.begin(), part.end(), re), end; it != end; ++it)
        values.insert((*it)[1].str());
    return values;
}

// Leg 1 renames a paragraph style, as a word processor that saves the
// document again may, in the styles and in the paragraphs, one of which
// holds a form field; leg 2 edits words. Accepting the tracked changes
// gives the text of the merge without them, the form field's result
// included; rejecting them gives the base's text; every style that the
// marked paragraphs name is defined.
TEST_F(DocxWordMergeTest, TrackedChangesKeepFormFieldResultsAndTheStylesTheyName) {
    const auto styled = [](const std::string& style, const std::string& runs) {
        return paragraph("<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + runs);
    };
    // The shown result, "[when and where]", stands between the separate and end marks; the same
    // words in the w:default attribute are no text of a run. The paragraph therefore reads
    // "Members will meet [when and where]." only if the result's run survives.
    const auto formField = [&styled](const std::string& style) {
        return styled(style, textRun("Members will meet ") +
                                 "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Text1\"/>"
                                 "<w:enabled/><w:textInput><w:default w:val=\"[when and where]\"/></w:textInput>"
                                 "</w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> FORMTEXT "
                                 "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                                 textRun("[when and where]") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
                                 textRun("."));
    };
    // A styles part with the default style and a single further one, so a document that names any
    // other style names one that is not defined.
    const auto styles = [](const std::string& id, const std::string& name) {
        return std::string("<w:styles xmlns:w=\"") + theW +
               "\"><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
               "</w:style><w:style w:type=\"paragraph\" w:styleId=\"" +
               id + "\"><w:name w:val=\"" + name + "\"/><w:basedOn w:val=\"Normal\"/></w:style></w:styles>";
    };
    const std::string intro = "The team decides how it works.";
    const std::string closing = "Closing words of the plan.";
    // Words added to a paragraph whose style leg 1 renames: no conflict.
    const std::string added = with(intro, "decides", "decides together");
    // Leg 1 changes nothing but the style's id and name, in the styles and in the two paragraphs
    // that use it. Leg 2 keeps the base's style and adds a word to one of these paragraphs, and
    // edits the closing one.
    const struct {
        Story story;
        std::string styles;
        const char* modified;
        const char* author;
    } inputs[] = {
        {body({styled("BodyText", textRun(intro)), p(theSecond), formField("BodyText"), p(theFox), p(closing)}),
         styles("BodyText", "Body Text"), "2020-01-01T10:00:00Z", "Base Author"},
        {body({styled("TextBody", textRun(intro)), p(theSecond), formField("TextBody"), p(theFox), p(closing)}),
         styles("TextBody", "Text Body"), "2021-01-01T10:00:00Z", "Leg One"},
        {body({styled("BodyText", textRun(added)), p(theSecond), formField("BodyText"), p(theFox),
               p(with(closing, "Closing", "Final"))}),
         styles("BodyText", "Body Text"), "2022-01-01T10:00:00Z", "Leg Two"},
    };
    const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
    // Written here and not by merge(), which adds no styles part. The part needs its content type
    // and a relationship from the main document; `names` runs parallel to `inputs`.
    for (std::size_t i = 0; i < 3; ++i)
        wordPackage(inputs[i].story, inputs[i].modified, inputs[i].author)
            .xml("/word/styles.xml", inputs[i].styles, theWordTypes + "styles+xml")
            .rel("/word/document.xml", {"rIdStyles", "styles", "styles.xml"})
            .write((dir / names[i]).string());
    // Ends with "-r " so that each run can append its result's name, and any options after it.
    const std::string inputArgs = "-m -b base.docx -1 leg1.docx -2 leg2.docx --memory.profiling 1 -r ";

    const RunResult plain = run(inputArgs + "plain.docx");
    ASSERT_EQ(0, plain.status) << plain.log << plain.err;
    // The text of the merge without tracked changes is checked once against the written-out texts
    // and then serves as the reference for the tracked merge with its changes accepted.
    const std::string merged = paragraphTexts(entry((dir / "plain.docx").string(), "/word/document.xml"));
    EXPECT_EQ(added + "|" + theSecond + "|Members will meet [when and where].|" + theFox + "|" +
                  with(closing, "Closing", "Final") + "|",
              merged);

    const RunResult tracked = run(inputArgs + "tracked.docx --docx.merge.trackChanges 1");
    ASSERT_EQ(0, tracked.status) << tracked.log << tracked.err;
    const std::string document = entry((dir / "tracked.docx").string(), "/word/document.xml");
    EXPECT_EQ(merged, settledTexts(document, true)) << document;
    EXPECT_EQ(intro + "|" + theSecond + "|Members will meet [when and where].|" + theFox + "|" + closing + "|",
              settledTexts(document, false))
        << document;
    // Reads the style names wherever they occur in the document, so a style named only in the
    // record of a paragraph's former properties counts too. Requiring "BodyText" makes sure that
    // the old name is still there and that the loop below has something to check.
    const std::set<std::string> named = valuesOf(document, "<w:pStyle w:val=\"([^\"]+)\"");
    EXPECT_EQ(1u, named.count("BodyText")) << document;
    const std::set<std::string> defined =
        valuesOf(entry((dir / "tracked.docx").string(), "/word/styles.xml"), "w:styleId=\"([^\"]+)\"");
    // Whichever of the two style ids the marked paragraphs use, the merged styles part has to
    // define it: a result that names both needs both definitions, though each input defines only
    // one.
    for (const std::string& style : named)
        EXPECT_EQ(1u, defined.count(style)) << style;
}

} // namespace docx_word_merge_test
