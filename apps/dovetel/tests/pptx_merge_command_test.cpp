// Merge mode for presentations from the command line, on presentations
// made here: slides renamed and relisted in merged order, slide edits,
// removals and additions of both legs, the slide size, table styles and
// presentation attributes of both legs, slide sections following the
// slides, and conflict comments on request.

#include "apps/dovetel/tests/office_suite.h"
#include "apps/dovetel/tests/program_test.h"
#include "open_xml/document/tests/test_package.h"
#include "pptx/tests/presentation_package.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace pptx_merge_command_test {

using dovetel_test::RunResult;
using packagetest::Package;
using slidetest::Presentation;
using slidetest::Slide;
using slidetest::theNamespaces;
using slidetest::theTypes;

// The texts of the result's slides in file order slide1, slide2 ...
std::vector<std::string> slideTexts(const std::map<std::string, std::string>& entries) {
    // The walk starts at slide1.xml and stops at the first number that is absent, so a gap in the
    // numbering shortens the list. Comparing the list with the expected texts therefore also
    // checks that the slides were renamed without holes.
    std::vector<std::string> texts;
    for (int n = 1;; ++n) {
        const auto slide = entries.find("/ppt/slides/slide" + std::to_string(n) + ".xml");
        if (slide == entries.end())
            return texts;
        // Only the first text run of a slide is read. A slide without one leaves match empty and
        // gives "", so that the position in the list still equals the slide's number minus one.
        std::smatch match;
        std::regex_search(slide->second, match, std::regex("<a:t>([^<]*)</a:t>"));
        texts.push_back(match.size() > 1 ? match[1].str() : std::string());
    }
}

// The values of one attribute on the elements of that name, in order.
std::vector<std::string> attributeValues(const std::string& xml, const std::string& element,
                                         const std::string& attribute) {
    std::vector<std::string> values;
    // The word boundary keeps "p:sldId" from matching "p:sldIdLst", and the blank required before
    // the attribute keeps "id" from matching "r:id". [^>] holds the search inside one tag, so a
    // child's attribute is not taken for its parent's.
    const std::regex pattern("<" + element + "\\b[^>]*?\\s" + attribute + "=\"([^\"]*)\"");
    // An element that lacks the attribute adds nothing, so the size of the result is the number of
    // elements that carry it, not the number of elements.
    for (std::sregex_iterator it(xml.begin(), xml.end(), pattern), end; it != end; ++it)
        values.push_back((*it)[1].str());
    return values;
}

// The target of the part's first relationship whose type ends in "/" and
// the kind, as written ("../notesSlides/notesSlide1.xml"); "" for none.
std::string relationshipTarget(const std::map<std::string, std::string>& entries, const std::string& rels,
                               const std::string& kind) {
    // A missing relationships part gives the same "" as a part without a relationship of that
    // kind; callers cannot tell the two apart.
    const auto part = entries.find(rels);
    if (part == entries.end())
        return std::string();
    static const std::regex relationship("<Relationship\\b[^>]*>");
    // The kind must fill everything between the last slash and the closing quote, so "slide"
    // matches neither ".../slideLayout" nor ".../notesSlide". This pattern depends on the argument
    // and is built at each call, while the two fixed ones are static.
    const std::regex type("\\bType=\"[^\"]*/" + kind + "\"");
    static const std::regex target("\\bTarget=\"([^\"]*)\"");
    for (std::sregex_iterator it(part->second.begin(), part->second.end(), relationship), end; it != end; ++it) {
        // The match results hold iterators into the searched string, so the element is kept in a
        // named copy for as long as found is read.
        const std::string element = it->str();
        std::smatch found;
        // Type and Target are searched separately because the order of attributes within the tag
        // is not fixed.
        if (std::regex_search(element, type) && std::regex_search(element, found, target))
            return found[1].str();
    }
    return std::string();
}

// The notes text of each slide of the result in file order ("" without
// notes); a notes slide that does not link back to its slide, or that
// another slide links to as well, is marked.
std::vector<std::string> notesTexts(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> texts;
    // Counts, for each notes part name, how many slides have led to it so far.
    std::map<std::string, int> linked;
    for (int n = 1; entries.count("/ppt/slides/slide" + std::to_string(n) + ".xml"); ++n) {
        const std::string slide = "slide" + std::to_string(n) + ".xml";
        const std::string target = relationshipTarget(entries, "/ppt/slides/_rels/" + slide + ".rels", "notesSlide");
        if (target.empty()) {
            // A slide without notes still takes its place in the list, which keeps the list
            // parallel to that of slideTexts.
            texts.push_back(std::string());
            continue;
        }
        // "../notesSlides/notesSlide1.xml" becomes "notesSlide1.xml". Without a slash rfind gives
        // npos, and npos + 1 is 0, so the whole target is kept.
        const std::string name = target.substr(target.rfind('/') + 1);
        const auto notes = entries.find("/ppt/notesSlides/" + name);
        std::smatch match;
        if (notes == entries.end() || !std::regex_search(notes->second, match, std::regex("<a:t>([^<]*)</a:t>"))) {
            // A marker instead of a failure here lets the comparison in the test print the whole
            // list, with the broken slide in its place. The same goes for the two marks appended
            // below.
            texts.push_back("<missing " + name + ">");
            continue;
        }
        std::string text = match[1].str();
        // The link has to be mutual: the notes part's own relationships must name exactly this
        // slide under its new number. A slide renamed without its notes being updated shows up
        // here.
        if (relationshipTarget(entries, "/ppt/notesSlides/_rels/" + name + ".rels", "slide") != "../slides/" + slide)
            text += " <not linked back>";
        // The count is tested before it is raised, so the first slide that uses a notes part stays
        // unmarked and the second and later ones get the mark.
        if (linked[name]++)
            text += " <shared>";
        texts.push_back(text);
    }
    return texts;
}

// The tests and the command line agree on four file names in dir: base.pptx, leg1.pptx and
// leg2.pptx have to be written before merge() is called, and result.pptx is what result() reads
// afterwards.
class PptxMergeCommandTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // Runs the command on the three inputs already in dir. The extra arguments go last on the
    // command line.
    RunResult merge(const std::string& extra = "") {
        fs::remove_all(dir / "logs");
        // The result of an earlier run has to go first. Otherwise a test that merges twice could
        // read the old file, and a check that a refused merge leaves no result would mean nothing.
        fs::remove(dir / "result.pptx");
        // Queued releases run at exit, so a leak checker sees only real leaks.
        return run("-m -p pptx-vessa-1.0 -b base.pptx -1 leg1.pptx -2 leg2.pptx -r result.pptx "
                   "--memory.profiling 1 " +
                   extra);
    }

    // Writes the base and the legs that the edits make of it (leg 2 the
    // newest input), then merges them.
    RunResult mergeEdits(const Presentation& base, const std::function<void(Presentation&)>& edit1,
                         const std::function<void(Presentation&)>& edit2) {
        // Both legs start as full copies of the base, so whatever an edit leaves alone is equal in
        // all three inputs.
        Presentation leg1 = base;
        Presentation leg2 = base;
        // The dates are set before the edits run, so an edit may override them. The table style
        // row does so to make leg 1 the newest input.
        leg1.modified = "2020-01-02T00:00:00Z";
        leg2.modified = "2020-01-03T00:00:00Z";
        edit1(leg1);
        edit2(leg2);
        base.package().write(path("base.pptx"));
        leg1.package().write(path("leg1.pptx"));
        leg2.package().write(path("leg2.pptx"));
        return merge();
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // The entries go into a map so that checks can look up parts by name. Tests check the status
    // first, since a refused merge leaves no file to read.
    std::map<std::string, std::string> result() {
        const auto entries = packagetest::readEntries(path("result.pptx"));
        return std::map<std::string, std::string>(entries.begin(), entries.end());
    }
};

// A package without "/ppt/presentation.xml" among three that differ is
// refused with status 2; no result is left.
TEST_F(PptxMergeCommandTest, PackageWithoutPresentationPartIsRefused) {
    Presentation base;
    base.package().write(path("base.pptx"));
    Presentation leg1;
    // The edit makes all three inputs differ, which is the situation tested; without it leg 1
    // would be the same presentation as the base.
    leg1.slides[0].text = "edited";
    leg1.package().write(path("leg1.pptx"));
    Package other;
    // The content type and the officeDocument relationship are those of a presentation, and only
    // the part's name differs from "/ppt/presentation.xml". The refusal thus rests on the name
    // alone.
    other.xml("/ppt/other.xml", "<p:presentation" + theNamespaces + "/>", theTypes + "presentation.main+xml")
        .rel("/", {"rId1", "officeDocument", "ppt/other.xml"});
    other.write(path("leg2.pptx"));
    const RunResult r = merge();
    EXPECT_EQ(2, r.status) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("unrecognized(120)")) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("The files could not be merged.")) << r.log;
    EXPECT_FALSE(fs::exists(dir / "result.pptx"));
    // Temporary files have to be gone after a refused merge too, not only after one that succeeds.
    EXPECT_EQ(0u, temporaryFiles());
}

// One row of the merge table. The length of texts also fixes how many slide ids are expected,
// check may be empty, and status stands last with a default so that only rows ending in a conflict
// need to write it.
struct MergeCase {
    const char* name;
    std::function<void(Presentation&)> leg1;
    std::function<void(Presentation&)> leg2;
    std::vector<std::string> texts; // of the result's slides in order
    std::function<void(const std::map<std::string, std::string>&)> check;
    int status = 0;
};

// Each row: the legs' edits, the status (0 unless the row says), the
// result's slides by text in merged order named slide1..n, listed with ids
// 256.. and the master with 2147483648, and what else the row checks. Leg 2
// is the newest input.
TEST_F(PptxMergeCommandTest, LegsEditsMergeIntoOnePresentation) {
    // The edits address the base's slides by index: 0 is "one", 1 is "two" and 2 is "three". An
    // insertion or removal inside an edit shifts the indexes for the lines after it.
    const std::vector<MergeCase> cases = {
        {"edits on two slides",
         [](Presentation& p) { p.slides[0].text = "one edited"; },
         [](Presentation& p) { p.slides[2].text = "three edited"; },
         {"one edited", "two", "three edited"},
         nullptr},
        {"a slide removed while another is edited",
         [](Presentation& p) { p.slides[0].text = "one edited"; },
         [](Presentation& p) { p.slides.erase(p.slides.begin() + 2); },
         {"one edited", "two"},
         [](const std::map<std::string, std::string>& entries) {
             // The removed slide has to vanish from the parts, the content types and the
             // presentation's relationships alike; a trace in one of them would leave an entry
             // that points to nothing.
             EXPECT_EQ(0u, entries.count("/ppt/slides/slide3.xml"));
             for (const auto& entry : entries)
                 EXPECT_EQ(std::string::npos, entry.first.find("notesSlide")) << entry.first;
             EXPECT_EQ(std::string::npos, entries.at("/[Content_Types].xml").find("notesSlide"));
             EXPECT_EQ(std::string::npos, entries.at("/[Content_Types].xml").find("slide3.xml"));
             const std::string& rels = entries.at("/ppt/_rels/presentation.xml.rels");
             EXPECT_EQ(std::string::npos, rels.find("slides/slide3.xml")) << rels;
             // The counterpart to the check above: slide2.xml is found under the same spelling, so
             // the absence of slide3.xml does not come from targets being written in another way.
             EXPECT_NE(std::string::npos, rels.find("slides/slide2.xml")) << rels;
         }},
        {"both legs add slides",
         [](Presentation& p) { p.slides.insert(p.slides.begin() + 1, Slide{"slide9.xml", "added by one"}); },
         [](Presentation& p) { p.slides.push_back(Slide{"slide4.xml", "added by two"}); },
         {"one", "added by one", "two", "three", "added by two"},
         nullptr},
        {"slide size changed apart",
         [](Presentation& p) { p.slideSize = "<p:sldSz cx=\"12192000\" cy=\"6000000\" type=\"custom\"/>"; },
         [](Presentation& p) { p.slideSize = "<p:sldSz cx=\"9000000\" cy=\"7000000\"/>"; },
         {"one", "two", "three"},
         [](const std::map<std::string, std::string>& entries) {
             // Width and height are taken separately: cx 12192000 comes from leg 1 and cy 7000000
             // from leg 2, in each case the larger of the two values. Leg 1's type is dropped, and
             // the status stays 0.
             const std::string& presentation = entries.at("/ppt/presentation.xml");
             EXPECT_EQ(std::vector<std::string>{"12192000"}, attributeValues(presentation, "p:sldSz", "cx"));
             EXPECT_EQ(std::vector<std::string>{"7000000"}, attributeValues(presentation, "p:sldSz", "cy"));
             EXPECT_TRUE(attributeValues(presentation, "p:sldSz", "type").empty()) << presentation;
         }},
        {"table style default of the newest input",
         [](Presentation& p) {
             // This row swaps the dates that mergeEdits gave the legs. With leg 1 newest, {ONE}
             // must win, which shows that the choice follows the modification date and not the
             // position on the command line.
             p.tableDefault = "{ONE}";
             p.modified = "2020-01-03T00:00:00Z";
         },
         [](Presentation& p) {
             p.tableDefault = "{TWO}";
             p.modified = "2020-01-02T00:00:00Z";
         },
         {"one", "two", "three"},
         [](const std::map<std::string, std::string>& entries) {
             EXPECT_EQ(std::vector<std::string>{"{ONE}"},
                       attributeValues(entries.at("/ppt/tableStyles.xml"), "a:tblStyleLst", "def"));
         }},
        {"language, proofing and dirty marks only",
         [](Presentation& p) { p.slides[1].runProperties = "lang=\"de-DE\" dirty=\"0\""; },
         [](Presentation& p) { p.slides[1].runProperties = "lang=\"fr-FR\" err=\"1\""; },
         {"one", "two", "three"},
         nullptr},
        {"presentation attributes of both legs",
         [](Presentation& p) { p.attributes += " firstSlideNum=\"2\""; },
         [](Presentation& p) {
             // The attribute is appended with a leading blank, so those the presentation already
             // has stay in place.
             p.attributes += " rtl=\"1\"";
             p.slides[0].text = "one edited";
         },
         {"one edited", "two", "three"},
         [](const std::map<std::string, std::string>& entries) {
             const std::string& presentation = entries.at("/ppt/presentation.xml");
             // Only the presence of each attribute is checked, not its value: one that existed
             // before and one from each leg must stand on the root element together.
             for (const char* attribute : {"saveSubsetFonts", "firstSlideNum", "rtl"})
                 EXPECT_EQ(1u, attributeValues(presentation, "p:presentation", attribute).size()) << attribute;
         }},
        {"sections follow removed and added slides",
         [](Presentation& p) {
             p.sections = true;
             // The base of this row has sections already, because the row's name contains the
             // word. The removal therefore has to reach the section lists as well as the slide
             // list.
             p.slides.erase(p.slides.begin());
         },
         [](Presentation& p) {
             p.sections = true;
             p.slides.push_back(Slide{"slide4.xml", "added"});
             // The new slide went to the end, so index 2 is still "three" here.
             p.slides[2].text = "three edited";
         },
         {"two", "three edited", "added"},
         [](const std::map<std::string, std::string>& entries) {
             const std::string& presentation = entries.at("/ppt/presentation.xml");
             // One slide of three goes and one comes, and the result is numbered anew as 256, 257
             // and 258. The section entries must give the same ids in the same order; an entry
             // kept for the removed slide or an old id would break the comparison.
             EXPECT_EQ((std::vector<std::string>{"256", "257", "258"}),
                       attributeValues(presentation, "p14:sldId", "id"))
                 << presentation;
         }},
        {"sections renamed apart",
         [](Presentation& p) {
             p.firstSection = "Intro";
             p.slides[0].text = "one edited";
         },
         [](Presentation& p) {
             p.firstSection = "Opening";
             p.slides[2].text = "three edited";
         },
         {"one edited", "two", "three edited"},
         [](const std::map<std::string, std::string>& entries) {
             const std::string& presentation = entries.at("/ppt/presentation.xml");
             // Leg 2 is the newest input, so its "Opening" replaces leg 1's "Intro", while the
             // second section, which neither leg renamed, keeps its name.
             EXPECT_EQ((std::vector<std::string>{"Opening", "Rest"}),
                       attributeValues(presentation, "p14:section", "name"));
             // Taking the sections whole from one leg must not lose slides: their entries still
             // cover all three ids of the merged list.
             EXPECT_EQ((std::vector<std::string>{"256", "257", "258"}),
                       attributeValues(presentation, "p14:sldId", "id"))
                 << presentation;
         },
         // Both legs changed the sections apart: the newest input's, fitted.
         1},
        {"presentation attribute changed apart",
         [](Presentation& p) { p.attributes += " firstSlideNum=\"2\""; },
         [](Presentation& p) { p.attributes += " firstSlideNum=\"5\""; },
         {"one", "two", "three"},
         [](const std::map<std::string, std::string>& entries) {
             // Here both legs set the same attribute to different values, so leg 2's 5 wins and
             // the status is 1. In the earlier row the legs set different attributes, which is no
             // conflict.
             EXPECT_EQ(std::vector<std::string>{"5"},
                       attributeValues(entries.at("/ppt/presentation.xml"), "p:presentation", "firstSlideNum"));
         },
         1},
    };
    for (const MergeCase& row : cases) {
        SCOPED_TRACE(row.name);
        Presentation base;
        // The name of a row is more than a label: the word "sections" in it gives the base
        // sections. Renaming a row, or adding one with that word in its name, changes its input.
        base.sections = std::string(row.name).find("sections") != std::string::npos;
        const RunResult r = mergeEdits(base, row.leg1, row.leg2);
        // A wrong status ends the whole test, including the rows still to come, because the checks
        // below need a result to read.
        ASSERT_EQ(row.status, r.status) << r.log;
        const auto entries = result();
        EXPECT_EQ(row.texts, slideTexts(entries));
        const std::string& presentation = entries.at("/ppt/presentation.xml");
        std::vector<std::string> ids;
        // Three expected texts give the ids 256, 257 and 258. The ids are rebuilt from 256 for
        // each result, whatever slides were added or removed.
        for (std::size_t i = 0; i < row.texts.size(); ++i)
            ids.push_back(std::to_string(256 + i));
        // The pattern for "p:sldId" does not take in the "p14:sldId" entries of the sections, so
        // only the slide list itself is compared.
        EXPECT_EQ(ids, attributeValues(presentation, "p:sldId", "id")) << presentation;
        EXPECT_EQ(std::vector<std::string>{"2147483648"}, attributeValues(presentation, "p:sldMasterId", "id"));
        const auto layoutIds =
            attributeValues(entries.at("/ppt/slideMasters/slideMaster1.xml"), "p:sldLayoutId", "id");
        // The layout's id is the master's plus one, 2147483648 + 1, so the two do not collide.
        EXPECT_EQ(std::vector<std::string>{"2147483649"}, layoutIds);
        // Rows that pass nullptr hold an empty function, and calling that would throw.
        if (row.check)
            row.check(entries);
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// One row of the notes table. texts and notes run in parallel, one entry for each slide of the
// result, and "" in notes stands for a slide without notes. The status has no default here, so
// each row states it.
struct NotesCase {
    const char* name;
    std::function<void(Presentation&)> leg1;
    std::function<void(Presentation&)> leg2;
    int status;
    std::vector<std::string> texts; // of the result's slides in order
    std::vector<std::string> notes; // of the result's slides in order
};

// Notes follow their slides through the merge: a leg's notes edit stands
// beside the other leg's edits, on other slides or the same one; notes
// both legs changed apart are a conflict that keeps the newest input's
// (leg 2's), and a notes edit (or removal) meets the other leg's removal
// of the slide as a conflict that keeps the slide with that leg's notes. Every notes slide of the result links back to its slide, and
// none is left over.
TEST_F(PptxMergeCommandTest, NotesEditsFollowTheirSlides) {
    // Switches the notes on as well as setting their text. The index counts in the leg's own list
    // at that moment. The rows capture this lambda by reference, so it has to be declared before
    // them and outlive them.
    const auto notes = [](Presentation& p, std::size_t slide, const std::string& text) {
        p.slides[slide].notes = true;
        p.slides[slide].notesText = text;
    };
    // An example of the shift in positions: leg 1 removes "one" while leg 2 edits the notes at
    // index 3, those of "four". In the result "four" is the third slide, so "notes by two" is
    // expected third. A removal is a conflict only if the other leg touched the same slide or its
    // notes.
    const std::vector<NotesCase> cases = {
        {"title edit beside a notes edit",
         [](Presentation& p) { p.slides[0].text = "one edited"; },
         [&notes](Presentation& p) { notes(p, 1, "notes by two"); },
         0,
         {"one edited", "two", "three", "four", "five"},
         {"notes of one", "notes by two", "notes of three", "notes of four", "notes of five"}},
        {"notes edits of distant slides",
         [&notes](Presentation& p) { notes(p, 0, "notes by one"); },
         [&notes](Presentation& p) { notes(p, 4, "notes by two"); },
         0,
         {"one", "two", "three", "four", "five"},
         {"notes by one", "notes of two", "notes of three", "notes of four", "notes by two"}},
        {"notes edit of one leg alone",
         [&notes](Presentation& p) { notes(p, 2, "notes by one"); },
         [](Presentation&) {},
         0,
         {"one", "two", "three", "four", "five"},
         {"notes of one", "notes of two", "notes by one", "notes of four", "notes of five"}},
        {"title and notes of one slide by different legs",
         [](Presentation& p) { p.slides[2].text = "three edited"; },
         [&notes](Presentation& p) { notes(p, 2, "notes by two"); },
         0,
         {"one", "two", "three edited", "four", "five"},
         {"notes of one", "notes of two", "notes by two", "notes of four", "notes of five"}},
        {"notes edit after a removed slide",
         [](Presentation& p) { p.slides.erase(p.slides.begin()); },
         [&notes](Presentation& p) { notes(p, 3, "notes by two"); },
         0,
         {"two", "three", "four", "five"},
         {"notes of two", "notes of three", "notes by two", "notes of five"}},
        {"notes removed by one leg, another's edited",
         [](Presentation& p) { p.slides[1].notes = false; },
         [&notes](Presentation& p) { notes(p, 4, "notes by two"); },
         0,
         {"one", "two", "three", "four", "five"},
         {"notes of one", "", "notes of three", "notes of four", "notes by two"}},
        {"a slide with notes added beside a notes edit",
         [&notes](Presentation& p) { notes(p, 0, "notes by one"); },
         [](Presentation& p) {
             p.slides.push_back(Slide{"slide9.xml", "added"});
             // No notes text is set, yet the row expects "notes of added": when notesText is left
             // alone, the text of the notes is made from that of the slide.
             p.slides.back().notes = true;
         },
         0,
         {"one", "two", "three", "four", "five", "added"},
         {"notes by one", "notes of two", "notes of three", "notes of four", "notes of five", "notes of added"}},
        {"notes edit of a slide the other leg removed",
         [&notes](Presentation& p) { notes(p, 1, "notes by one"); },
         [](Presentation& p) { p.slides.erase(p.slides.begin() + 1); },
         1,
         {"one", "two", "three", "four", "five"},
         {"notes of one", "notes by one", "notes of three", "notes of four", "notes of five"}},
        {"slide removed whose notes the other leg edited",
         [](Presentation& p) { p.slides.erase(p.slides.begin() + 3); },
         [&notes](Presentation& p) { notes(p, 3, "notes by two"); },
         1,
         {"one", "two", "three", "four", "five"},
         {"notes of one", "notes of two", "notes of three", "notes by two", "notes of five"}},
        {"notes removed from a slide the other leg removed",
         [](Presentation& p) { p.slides[2].notes = false; },
         [](Presentation& p) { p.slides.erase(p.slides.begin() + 2); },
         1,
         {"one", "two", "three", "four", "five"},
         {"notes of one", "notes of two", "", "notes of four", "notes of five"}},
        {"slide removed by one leg, another's notes edited",
         [](Presentation& p) { p.slides.erase(p.slides.begin() + 1); },
         [&notes](Presentation& p) { notes(p, 3, "notes by two"); },
         0,
         {"one", "three", "four", "five"},
         {"notes of one", "notes of three", "notes by two", "notes of five"}},
        {"notes of one slide changed apart",
         [&notes](Presentation& p) { notes(p, 1, "notes by one"); },
         [&notes](Presentation& p) { notes(p, 1, "notes by two"); },
         1,
         {"one", "two", "three", "four", "five"},
         {"notes of one", "notes by two", "notes of three", "notes of four", "notes of five"}},
    };
    for (const NotesCase& row : cases) {
        SCOPED_TRACE(row.name);
        Presentation base;
        // Five slides instead of the usual three leave room for edits far apart, such as the notes
        // at indexes 0 and 4, with untouched slides between them.
        base.slides = {{"slide1.xml", "one"}, {"slide2.xml", "two"}, {"slide3.xml", "three"},
                       {"slide4.xml", "four"}, {"slide5.xml", "five"}};
        for (Slide& slide : base.slides) {
            slide.notes = true;
            // Each slide gets notes of its own wording, so notes that end up on the wrong slide
            // show in the comparison.
            slide.notesText = "notes of " + slide.text;
        }
        const RunResult r = mergeEdits(base, row.leg1, row.leg2);
        ASSERT_EQ(row.status, r.status) << r.log;
        const auto entries = result();
        EXPECT_EQ(row.texts, slideTexts(entries));
        // The notes are compared as followed from the slides, so this also covers the links in
        // both directions and notes shared by two slides.
        EXPECT_EQ(row.notes, notesTexts(entries));
        // notesTexts starts from the slides and cannot see a notes part that no slide links to.
        // Counting the parts themselves closes that gap.
        std::size_t parts = 0;
        // Position 0 means that the name begins with the prefix. Ending the prefix in "notes"
        // leaves out the entries under "/ppt/notesSlides/_rels/", which would otherwise count each
        // notes slide twice.
        for (const auto& entry : entries)
            parts += entry.first.find("/ppt/notesSlides/notes") == 0 ? 1 : 0;
        std::size_t withNotes = 0;
        // The row in which one leg removes the notes of "two" has five slides and one "", so four
        // notes parts are expected there.
        for (const std::string& text : row.notes)
            withNotes += text.empty() ? 0 : 1;
        EXPECT_EQ(withNotes, parts) << "a notes slide is left over";
    }
}

// A master read without a layout list gets one for its layouts: they stay
// reachable from it.
TEST_F(PptxMergeCommandTest, MasterWithoutLayoutListKeepsItsLayouts) {
    Presentation base;
    base.layoutList = false;
    const RunResult r = mergeEdits(
        base, [](Presentation& p) { p.slides[0].text = "one edited"; },
        [](Presentation& p) { p.slides[2].text = "three edited"; });
    ASSERT_EQ(0, r.status) << r.log;
    const auto entries = result();
    const std::string& master = entries.at("/ppt/slideMasters/slideMaster1.xml");
    // The attribute asked for is "r:id", the link to the relationship, not the numeric "id" that
    // the merge table checks. It is needed below to follow the entry to its layout.
    const std::vector<std::string> ids = attributeValues(master, "p:sldLayoutId", "r:id");
    ASSERT_EQ(1u, ids.size()) << master;
    const std::string& rels = entries.at("/ppt/slideMasters/_rels/slideMaster1.xml.rels");
    // An entry in the list is not enough; its relationship must exist, be of the layout type and
    // lead to slideLayout1.xml. Both lookaheads start at the same point of the tag, so the
    // attributes may come in any order.
    EXPECT_TRUE(std::regex_search(rels, std::regex("<Relationship\\b(?=[^>]*\\bId=\"" + ids[0] +
                                                   "\")(?=[^>]*/slideLayout\")[^>]*Target=\"../slideLayouts/"
                                                   "slideLayout1.xml\"")))
        << rels;
}

// One kind of damage, applied to a single input at a time. Each string in message must occur in
// the log, in no particular order.
struct ForeignInput {
    const char* name;
    std::function<void(Presentation&)> damage;
    std::vector<std::string> message; // parts of the logged message
};

// A slide list entry that is not a slide, or a slide listed twice, is
// refused in whichever input it is: status 2, a message naming the part,
// no result.
TEST_F(PptxMergeCommandTest, InputsThatAreNotWhatTheirPartsClaimAreRefused) {
    // In the first row only the root element of the second slide changes, so its part name,
    // slide2.xml, is expected in the message. In the second row the added entry has a list id of
    // its own, 900, and repeats a slide through its relationship, rId11.
    const std::vector<ForeignInput> inputs = {
        {"a listed slide whose root is no slide",
         [](Presentation& p) { p.slides[1].root = "notes"; },
         {"the slide list names a part that is not a slide", "/ppt/slides/slide2.xml"}},
        {"a slide listed twice",
         [](Presentation& p) { p.moreSlideIds = "<p:sldId id=\"900\" r:id=\"rId11\"/>"; },
         {"the slide list names one slide twice", "/ppt/presentation.xml", "/ppt/slides/slide2.xml"}},
    };
    // These names are also the names of the files that merge() reads, so they have to stay in step
    // with its command line.
    const char* const roles[] = {"base", "leg1", "leg2"};
    for (const ForeignInput& input : inputs) {
        for (std::size_t role = 0; role < 3; ++role) {
            SCOPED_TRACE(std::string(input.name) + " as " + roles[role]);
            // The three versions are made anew for each run, so the damage of one run does not
            // carry over to the next. mergeEdits does not fit here: it copies the base into both
            // legs, and a damaged base would damage all three inputs.
            Presentation versions[3];
            // The legs edit different slides, as in the first row of the merge table, which ends
            // with status 0. The refusal can thus be put down to the damage.
            versions[1].slides[0].text = "one edited";
            versions[1].modified = "2020-01-02T00:00:00Z";
            versions[2].slides[2].text = "three edited";
            versions[2].modified = "2020-01-03T00:00:00Z";
            // The damage comes after the edits and touches other fields than they do, so the legs
            // still differ from the base when it is applied.
            input.damage(versions[role]);
            for (std::size_t i = 0; i < 3; ++i)
                versions[i].package().write(path(std::string(roles[i]) + ".pptx"));
            const RunResult r = merge();
            EXPECT_EQ(2, r.status) << r.log;
            for (const std::string& text : input.message)
                EXPECT_NE(std::string::npos, r.log.find(text)) << text << "\n" << r.log;
            EXPECT_FALSE(fs::exists(dir / "result.pptx"));
        }
    }
}

// With conflict comments asked for, a slide both legs changed apart is
// marked: status 1, the author "Merge Conflict" and one comment on it.
TEST_F(PptxMergeCommandTest, ConflictedSlideGetsAComment) {
    Presentation base;
    base.package().write(path("base.pptx"));
    // Both legs change the text of the same slide, the second, each in its own way. The files are
    // written once and then merged twice, without and with the option.
    Presentation leg1 = base;
    leg1.slides[1].text = "two by one";
    leg1.modified = "2020-01-02T00:00:00Z";
    leg1.package().write(path("leg1.pptx"));
    Presentation leg2 = base;
    leg2.slides[1].text = "two by two";
    leg2.modified = "2020-01-03T00:00:00Z";
    leg2.package().write(path("leg2.pptx"));

    RunResult r = merge();
    ASSERT_EQ(1, r.status) << r.log;
    // The conflict alone, already reported by status 1, must not bring any comments into the
    // result.
    EXPECT_EQ(0u, result().count("/ppt/commentAuthors.xml"));

    // The inputs are the same as before, and merge() has deleted the first result, so what is read
    // below comes from this run.
    r = merge("--pptx.merge.addConflictComments 1");
    ASSERT_EQ(1, r.status) << r.log;
    const auto entries = result();
    // The presence of the part is asserted before at() is used, which would throw for a missing
    // name.
    ASSERT_EQ(1u, entries.count("/ppt/commentAuthors.xml"));
    const std::string& authors = entries.at("/ppt/commentAuthors.xml");
    EXPECT_EQ(std::vector<std::string>{"Merge Conflict"}, attributeValues(authors, "p:cmAuthor", "name"));
    // The blank at the end of the initials is part of the expected value.
    EXPECT_EQ(std::vector<std::string>{"MERGE CONFLICT "}, attributeValues(authors, "p:cmAuthor", "initials"));
    EXPECT_EQ(std::vector<std::string>{"1"}, attributeValues(authors, "p:cmAuthor", "id"));
    EXPECT_EQ(std::vector<std::string>{"1"}, attributeValues(authors, "p:cmAuthor", "clrIdx"));
    ASSERT_EQ(1u, entries.count("/ppt/comments/comment1.xml"));
    const std::string& comments = entries.at("/ppt/comments/comment1.xml");
    EXPECT_EQ(std::vector<std::string>{"25"}, attributeValues(comments, "p:pos", "x"));
    EXPECT_EQ(std::vector<std::string>{"25"}, attributeValues(comments, "p:pos", "y"));
    // The match refers to the characters of the comments part, so entries has to live for as long
    // as text is read.
    std::smatch text;
    ASSERT_TRUE(std::regex_search(comments, text, std::regex("<p:text>([^<]*)</p:text>"))) << comments;
    // Position 0 means that the text begins with these words. What follows them is left open, and
    // the next check picks up again at the full stop before the blank line.
    EXPECT_EQ(0u, text[1].str().find("This slide is from ")) << text[1];
    EXPECT_NE(std::string::npos,
              text[1].str().find(".\n\nThis slide may not have been merged as expected. Review the slide and any "
                                 "adjacent slides that have a MERGE CONFLICT comment."))
        << text[1];
    // The comment has to hang on slide2.xml, the slide with the conflict, while the authors belong
    // to the presentation as a whole. Both are reached only through relationships, and the part
    // needs its entry in the content types too.
    EXPECT_NE(std::string::npos, entries.at("/ppt/slides/_rels/slide2.xml.rels").find("comments/comment1.xml"));
    EXPECT_NE(std::string::npos, entries.at("/ppt/_rels/presentation.xml.rels").find("commentAuthors.xml"));
    EXPECT_NE(std::string::npos, entries.at("/[Content_Types].xml").find("/ppt/comments/comment1.xml"));
}

// Two reviewers, one in each leg, each comment on a different slide of a
// deck that already holds a comment: both legs add a new author (id 1) to
// the comment authors part, which merges only whole, so the merge is
// refused (status 2, no result), saying that both legs changed the comment
// authors and that no merge rule exists for them.
TEST_F(PptxMergeCommandTest, CommentAuthorsBothLegsChangedAreRefusedByName) {
    // The authors by name with ids from 0, each with one comment on the slide given.
    const auto reviewed = [](const Presentation& p, const std::vector<std::pair<std::string, std::size_t>>& authors) {
        // The additions go into a package built from the presentation, which itself stays
        // unchanged, so base can still be copied for the legs afterwards.
        Package package = p.package();
        std::string list;
        // An author's id is the position in the list. "Cy" comes first in all three inputs and
        // keeps id 0, while "Ann" in leg 1 and "Bob" in leg 2 both get id 1.
        for (std::size_t id = 0; id < authors.size(); ++id) {
            const std::string& name = authors[id].first;
            // The comment parts count from 1: id 0 gives comment1.xml and id 1 gives comment2.xml.
            // Every author's comment is tied to its slide as rId3, so the authors of one list must
            // name different slides, or one slide would have that relationship id twice.
            const std::string comments = "comment" + std::to_string(id + 1) + ".xml";
            // lastIdx is 1 because each author has exactly one comment, whose idx is 1.
            list += "<p:cmAuthor id=\"" + std::to_string(id) + "\" name=\"" + name + "\" initials=\"" +
                    name.substr(0, 1) + "\" lastIdx=\"1\" clrIdx=\"" + std::to_string(id) + "\"/>";
            package
                .xml("/ppt/comments/" + comments,
                     "<p:cmLst" + theNamespaces + "><p:cm authorId=\"" + std::to_string(id) +
                         "\" dt=\"2020-01-02T00:00:00\" idx=\"1\"><p:pos x=\"10\" y=\"10\"/><p:text>by " + name +
                         "</p:text></p:cm></p:cmLst>",
                     theTypes + "comments+xml")
                .rel("/ppt/slides/" + p.slides[authors[id].second].name, {"rId3", "comments", "../comments/" + comments});
        }
        package.xml("/ppt/commentAuthors.xml", "<p:cmAuthorLst" + theNamespaces + ">" + list + "</p:cmAuthorLst>",
                    theTypes + "commentAuthors+xml")
            .rel("/ppt/presentation.xml", {"rId9", "commentAuthors", "commentAuthors.xml"});
        return package;
    };
    Presentation base;
    reviewed(base, {{"Cy", 1}}).write(path("base.pptx"));
    Presentation leg1 = base;
    leg1.modified = "2020-01-02T00:00:00Z";
    // "Ann" comments on the first slide and "Bob", in leg 2, on the third. The legs' new comments
    // are thus on different slides, and the authors part is what both legs changed.
    reviewed(leg1, {{"Cy", 1}, {"Ann", 0}}).write(path("leg1.pptx"));
    Presentation leg2 = base;
    leg2.modified = "2020-01-03T00:00:00Z";
    reviewed(leg2, {{"Cy", 1}, {"Bob", 2}}).write(path("leg2.pptx"));

    const RunResult r = merge();
    EXPECT_EQ(2, r.status) << r.log;
    // The message has to give the path of the part as well as the reason, so that the user can
    // tell what stood in the way of the merge.
    for (const char* text :
         {"both legs changed the comment authors (/ppt/commentAuthors.xml) differently, and no merge rule exists "
          "for that part",
          "The files could not be merged."})
        EXPECT_NE(std::string::npos, r.log.find(text)) << text << "\n" << r.log;
    EXPECT_FALSE(fs::exists(dir / "result.pptx"));
    EXPECT_EQ(0u, temporaryFiles());
}

// A shape of the placeholder type holding the paragraph.
std::string placeholder(int id, const std::string& type, const std::string& paragraph) {
    // One number serves as shape id, as the end of the name and as placeholder index, so it must
    // differ between the shapes of a tree. It also sets the horizontal offset: 2 gives 914400, 3
    // gives 1371600 and 4 gives 1828800.
    const std::string n = std::to_string(id);
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"" + type + " " + n +
           "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"" + type + "\" idx=\"" + n +
           "\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" + std::to_string(457200 * id) +
           "\" y=\"6356350\"/><a:ext cx=\"2133600\" cy=\"365125\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p>" +
           paragraph + "</a:p></p:txBody></p:sp>";
}

std::string shapeTree(const std::string& shapes, const std::string& name = "") {
    // The group at the root of the tree takes id 1, so the shapes passed in have to start at 2.
    // The name attribute is left out altogether when the name is empty.
    return "<p:cSld" + (name.empty() ? "" : " name=\"" + name + "\"") + "><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           "<p:grpSpPr/>" +
           shapes + "</p:spTree></p:cSld>";
}

// Two saves of a deck by the office suite, neither of them edited, merged
// with the deck as the base: the suite gives the text fields of the
// layouts, masters and notes new ids at every save, which are no change, so
// the merge ends with status 0 and every slide once, every field with a
// GUID of its own within its part, and the result opens in the suite.
TEST_F(PptxMergeCommandTest, TwoUnchangedSavesOfTheOfficeSuiteMergeWithoutDoubling) {
    // A machine without a usable office suite skips the test and reports the reason, since the
    // legs can only be made by that suite.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    // The date and the number field have different GUIDs, but the same two are used in the master
    // and in the layout. That fits the rule checked at the end, which asks for distinct ids only
    // within one part.
    const std::string date = "<a:fld id=\"{2F4A1C3E-6B5D-4E7F-8091-A2B3C4D5E6F7}\" type=\"datetime1\">"
                             "<a:rPr lang=\"en-US\"/><a:t>1/2/2020</a:t></a:fld>";
    const std::string number = "<a:fld id=\"{B6F15528-21DE-4FAA-801E-634DDDAF4B2B}\" type=\"slidenum\">"
                               "<a:rPr lang=\"en-US\"/><a:t>&lt;#&gt;</a:t></a:fld>";
    const std::string footer = "<a:r><a:rPr lang=\"en-US\"/><a:t>Footer</a:t></a:r>";
    Presentation deck;
    // The master and the layout are written under the names they have in the deck, now with fields
    // in them. No relationships are added, so rId1 in the new layout list relies on the one the
    // deck already gives its master.
    Package package = deck.package();
    package.xml("/ppt/slideMasters/slideMaster1.xml",
                "<p:sldMaster" + theNamespaces + ">" +
                    shapeTree(placeholder(2, "dt", date) + placeholder(3, "ftr", footer) +
                              placeholder(4, "sldNum", number)) +
                    "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
                    "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
                    "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst>"
                    "<p:sldLayoutId id=\"2147483701\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>",
                theTypes + "slideMaster+xml");
    package.xml("/ppt/slideLayouts/slideLayout1.xml",
                "<p:sldLayout" + theNamespaces + " type=\"obj\">" +
                    shapeTree(placeholder(2, "dt", date) + placeholder(3, "ftr", footer) +
                                  placeholder(4, "sldNum", number),
                              "Fields") +
                    "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>",
                theTypes + "slideLayout+xml");
    package.write(path("base.pptx"));
    // The saves are made in a folder of their own because each conversion puts its output into an
    // "opened" subfolder; the later one in dir thus stays apart from them.
    fs::create_directories(dir / "saves");
    fs::copy_file(dir / "base.pptx", dir / "saves" / "one.pptx");
    fs::copy_file(dir / "base.pptx", dir / "saves" / "two.pptx");
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir / "saves", {"one.pptx", "two.pptx"}, "pptx"))
        << dovetel_test::readFile(dir / "saves" / "office.log");
    // Both legs are files the suite has written, while the base remains the deck as it was before
    // any save.
    fs::copy_file(dir / "saves" / "opened" / "one.pptx", dir / "leg1.pptx");
    fs::copy_file(dir / "saves" / "opened" / "two.pptx", dir / "leg2.pptx");

    // The two saves differ in the ids of their fields.
    const auto fieldIds = [](const std::map<std::string, std::string>& entries) {
        // Maps each part under "/ppt/", relationships excepted, to the ids of its fields in order.
        // A part without fields gets an empty list, so comparing two such maps compares the part
        // names as well.
        std::map<std::string, std::vector<std::string>> ids;
        for (const auto& entry : entries) {
            if (entry.first.compare(0, 5, "/ppt/") == 0 && entry.first.find("/_rels/") == std::string::npos)
                ids[entry.first] = attributeValues(entry.second, "a:fld", "id");
        }
        return ids;
    };
    const auto packageEntries = [this](const std::string& name) {
        const auto entries = packagetest::readEntries(path(name));
        return std::map<std::string, std::string>(entries.begin(), entries.end());
    };
    const auto ids1 = fieldIds(packageEntries("leg1.pptx"));
    // This is a condition for the test: if the suite wrote the same ids both times, the merge
    // would have no differing ids to deal with and its success would show nothing.
    ASSERT_NE(ids1, fieldIds(packageEntries("leg2.pptx")));
    std::size_t layoutFields = 0;
    for (const auto& part : ids1)
        layoutFields += part.first.find("/slideLayouts/") != std::string::npos ? part.second.size() : 0;
    // For the same reason the fields must have survived in the layouts, or only the other parts
    // would be put to the test.
    ASSERT_GT(layoutFields, 0u);

    const RunResult r = merge();
    ASSERT_EQ(0, r.status) << r.log;
    const auto entries = result();
    // A slide taken for an addition of each leg would appear twice and make this list longer than
    // three.
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), slideTexts(entries));
    // Upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 within braces. It is used with
    // regex_match, which has to cover the whole value, so an id with something before or after the
    // GUID fails.
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    std::size_t fields = 0;
    for (const auto& part : fieldIds(entries)) {
        SCOPED_TRACE(part.first);
        const std::set<std::string> distinct(part.second.begin(), part.second.end());
        // The set drops repeated ids, so the sizes agree only if every id in the part is unique.
        // The same id in two different parts is allowed.
        EXPECT_EQ(part.second.size(), distinct.size());
        for (const std::string& id : part.second)
            EXPECT_TRUE(std::regex_match(id, guid)) << id;
        fields += part.second.size();
    }
    // Without this count the loop above would also pass on a result that had lost all its fields.
    EXPECT_GT(fields, 0u);

    // Converting the result makes the suite open it, which tests the file as a whole beyond the
    // parts examined above.
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, {"result.pptx"}, "odp"))
        << dovetel_test::readFile(dir / "office.log");
    const auto opened = packagetest::readEntries((dir / "opened" / "result.odp").string());
    std::string content;
    // If the converted file has no "/content.xml", content stays empty and the searches below
    // fail.
    for (const auto& entry : opened)
        content += entry.first == "/content.xml" ? entry.second : std::string();
    // With the brackets around it, the text must fill the whole space between two tags, so "one"
    // inside a longer word does not count.
    for (const char* text : {"one", "two", "three"})
        EXPECT_NE(std::string::npos, content.find(std::string(">") + text + "<")) << text;
}

} // namespace pptx_merge_command_test
