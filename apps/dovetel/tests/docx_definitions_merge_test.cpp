// Word-processing definitions merged from the command line: lists renumbered
// with every reference following them, styles, document defaults, fonts,
// web settings and building blocks; and a list of picture bullets that keeps
// its images.

#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace docx_definitions_merge_test {

using dovetel_test::RunResult;
using packagetest::Package;

// Keys are part names with a leading slash, such as "/word/styles.xml"; values are the part's
// whole content. runCase fills it, and the checks look parts up in it.
typedef std::map<std::string, std::string> Entries;

using dovetel_test::theWordTypes;
// Starts with a space because packageOf puts it straight after the root element's name. The v and
// o prefixes are declared here for the picture bullet's shape; without them that XML would not be
// well formed.
const std::string theDefinitionNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// The text goes in unescaped, so callers must pass text without markup characters.
std::string plainPara(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
// The paragraph regex in Lists expects this very sequence, from numId through the closing numPr
// and pPr to the run's text. Changing the order of elements here means changing that regex too.
std::string item(const std::string& text, int numId) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(numId) +
           "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}
// The level text serves as the list's fingerprint: ids change in a merge, but "L1%1" still tells
// whose list it is. `extra` lands inside the level, after lvlText, which is where the picture
// bullet reference goes.
std::string abstractNum(int id, const std::string& text, const std::string& extra = "") {
    return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) +
           "\"><w:multiLevelType w:val=\"hybridMultilevel\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
           "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"" +
           text + "\"/>" + extra + "</w:lvl></w:abstractNum>";
}
// A paragraph reaches its list in two steps: its numId names this element, and this element names
// the abstract definition. Both ids have to be renumbered consistently for the link to hold.
std::string num(int id, int abstractId) {
    return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstractId) +
           "\"/></w:num>";
}
// The id doubles as the style's name. `inner` follows the name directly, and the styled regex in
// Lists counts on numbering properties standing there.
std::string style(const std::string& id, const std::string& inner) {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + id + "\"/>" + inner +
           "</w:style>";
}
std::string font(const std::string& name, const std::string& inner) {
    return "<w:font w:name=\"" + name + "\">" + inner + "</w:font>";
}
// The name identifies the block across the three inputs, while the text is what a leg changes.
std::string block(const std::string& name, const std::string& text) {
    return "<w:docPart><w:docPartPr><w:name w:val=\"" + name + "\"/></w:docPartPr><w:docPartBody>" + plainPara(text) +
           "</w:docPartBody></w:docPart>";
}

// One input: its body and the parts besides the main document, by name
// under "/word/" (root element, inner XML, content type ending, relationship
// type from the main document).
struct Input {
    // `type` is only the ending that packageOf appends to theWordTypes. An empty `relationship`
    // adds the part without linking it from the main document.
    struct Part {
        std::string name, root, inner, type, relationship;
    };
    // Not explicit, so the nested braces in the case tables can build an Input directly. With no
    // default constructor, a Case that lists fewer than three inputs does not compile.
    Input(std::string body, std::vector<Part> parts, std::string modified = "",
          std::function<void(Package&)> extra = {})
        : body(std::move(body)), parts(std::move(parts)), modified(std::move(modified)), extra(std::move(extra)) {}

    std::string body;
    std::vector<Part> parts;
    std::string modified; // the saving time in core properties, when set
    std::function<void(Package&)> extra;
};

// Builds the package in a fixed order: main document, further parts with their relationships,
// saving time, then the input's own additions. The index only makes the editor's name differ, from
// "Editor 0" for the base to "Editor 2" for the second leg.
Package packageOf(const Input& input, int index) {
    Package package = dovetel_test::wordPackage(
        "<w:document" + theDefinitionNamespaces + "><w:body>" + input.body + "</w:body></w:document>",
        "Editor " + std::to_string(index));
    // Counts up once for each linked part, so a numbering part followed by a styles part get rId10
    // and rId11.
    int next = 10;
    for (const Input::Part& part : input.parts) {
        package.xml("/word/" + part.name, "<w:" + part.root + theDefinitionNamespaces + ">" + part.inner + "</w:" + part.root + ">",
                    theWordTypes + part.type);
        if (!part.relationship.empty())
            package.rel("/word/document.xml", {"rId" + std::to_string(next++), part.relationship, part.name});
    }
    if (!input.modified.empty())
        package.core(input.modified);
    // Runs last so that it can attach things to parts added above, as the picture bullet test does
    // with a relationship of the numbering part.
    if (input.extra)
        input.extra(package);
    return package;
}

// The fields follow the order of Part: name, root, inner, type, relationship. The root is given
// without its prefix, since packageOf adds "w:" to both tags.
Input::Part numbering(const std::string& inner) { return {"numbering.xml", "numbering", inner, "numbering+xml", "numbering"}; }
Input::Part styles(const std::string& inner) { return {"styles.xml", "styles", inner, "styles+xml", "styles"}; }

// A missing string gives npos, the largest value of its type, so EXPECT_LT fails when the text on
// its left is absent.
std::size_t at(const std::string& text, const std::string& what) { return text.find(what); }

// The level text of the list each numbered paragraph (by its text) and
// each numbered style (by its id) of the result names, and the ids in
// the order the numbering part holds them ("a" abstract, "n" num).
struct Lists {
    // Styles are entered as "style " plus the id, so they cannot collide with a paragraph of the
    // same text. If two numbered paragraphs share a text, the later one overwrites the earlier.
    std::map<std::string, std::string> textOf;
    // Entries are separated and ended by a space: one definition and one num give "a1 n1 ",
    // trailing space included.
    std::string order;

    explicit Lists(const Entries& result) {
        // An absent part reads as empty text and simply yields no matches, so inputs without a
        // header or styles need no special handling.
        const auto part = [&result](const std::string& name) {
            const auto found = result.find(name);
            return found == result.end() ? std::string() : found->second;
        };
        const std::string numbering = part("/word/numbering.xml");
        std::map<std::string, std::string> abstractText, numAbstract;
        // Groups 1 to 3 belong to an abstract definition and 4 to 6 to a num. The lazy match stops
        // at the first lvlText, so only the first level's text counts. A dot does not match a line
        // break, which is one reason the layout must be gone before this runs.
        static const std::regex definition(
            "<w:(abstractNum) w:abstractNumId=\"(\\d+)\"[^>]*>.*?<w:lvlText w:val=\"([^\"]*)\"|"
            "<w:(num) w:numId=\"(\\d+)\"[^>]*><w:abstractNumId w:val=\"(\\d+)\"");
        for (std::sregex_iterator it(numbering.begin(), numbering.end(), definition), end; it != end; ++it) {
            const std::smatch& m = *it;
            // Group 1 takes part only in the first alternative, so it tells the two kinds of
            // element apart.
            if (m[1].matched) {
                abstractText[m[2]] = m[3];
                order += "a" + m[2].str() + " ";
            } else {
                numAbstract[m[5]] = m[6];
                order += "n" + m[5].str() + " ";
            }
        }
        // Paragraphs without numbering do not match, so "plain" or an unnumbered header never
        // shows up in textOf.
        static const std::regex paragraph("<w:numId w:val=\"(\\d+)\"/></w:numPr></w:pPr><w:r><w:t>([^<]*)<");
        static const std::regex styled(
            "w:styleId=\"([^\"]+)\"><w:name w:val=\"[^\"]*\"/><w:pPr><w:numPr><w:numId w:val=\"(\\d+)\"");
        for (const char* name : {"/word/document.xml", "/word/header1.xml"}) {
            const std::string xml = part(name);
            // Follows both steps: in the second leg's input, LEG2ITEM has numId 2, num 2 names
            // abstract 1, and abstract 1 has the text "L2%1". The lookups use operator[], so a
            // reference to a definition that is not there gives an empty text, which then differs
            // from the expected one.
            for (std::sregex_iterator it(xml.begin(), xml.end(), paragraph), end; it != end; ++it)
                textOf[(*it)[2]] = abstractText[numAbstract[(*it)[1]]];
        }
        const std::string stylesXml = part("/word/styles.xml");
        for (std::sregex_iterator it(stylesXml.begin(), stylesXml.end(), styled), end; it != end; ++it)
            textOf["style " + (*it)[1].str()] = abstractText[numAbstract[(*it)[2]]];
    }
};

struct Case {
    const char* name;
    // In the order base, first leg, second leg; runCase writes them to its file names by this
    // index.
    Input inputs[3];
    std::string options;
    // The exit status the program must return. With 2, runCase also demands that no result file
    // exists and never calls `check`.
    int status;
    std::vector<std::string> logged; // fragments of the log
    // May be empty, in which case the status, log and temporary files are still checked.
    std::function<void(const Entries&)> check;
};

class DocxDefinitionsMergeTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // Writes the three inputs, runs the merge once and checks status, log, leftovers and result,
    // in that order. A failed ASSERT leaves only this function, so a test looping over cases goes
    // on with the next one.
    void runCase(const Case& c) {
        SCOPED_TRACE(c.name);
        const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
        for (int i = 0; i < 3; ++i)
            packageOf(c.inputs[i], i).write((dir / names[i]).string());
        // Cases of one test share the folder. Without this, a result left by the case before could
        // pass for this one's, or make a refused merge look as if it had written a file.
        fs::remove_all(dir / "logs");
        fs::remove(dir / "result.docx");
        // The fixed part ends with a space so that the case's options can follow directly.
        const RunResult r = run("-m -b base.docx -1 leg1.docx -2 leg2.docx -r result.docx --docx.merge.wordByWord no "
                                "--memory.profiling 1 " +
                                c.options);
        // Fatal, because the steps below rely on the status to know whether there is a result to
        // read.
        ASSERT_EQ(c.status, r.status) << r.log;
        for (const std::string& fragment : c.logged)
            EXPECT_NE(std::string::npos, r.log.find(fragment)) << fragment << "\n" << r.log;
        // Stands before the early return so that refused merges are held to it as well.
        EXPECT_EQ(0u, temporaryFiles());
        if (c.status == 2) {
            EXPECT_FALSE(fs::exists(dir / "result.docx"));
            return;
        }
        // The layout between elements taken out.
        Entries entries;
        // Turns "/>\n  <w:lvl" into "/><w:lvl", so the checks can rely on adjacent elements. Only
        // whitespace filling the whole gap between two tags goes; text with other characters stays
        // as it is.
        static const std::regex layout(">\\s+<");
        for (const auto& entry : packagetest::readEntries((dir / "result.docx").string()))
            entries[entry.first] = std::regex_replace(entry.second, layout, "><");
        if (c.check)
            c.check(entries);
    }
};

// Each leg adds a list of its own, used in the body, a header and a style.
Case listsAddedByBothLegs(const char* name, const std::string& options, int first) {
    const std::string header = "<w:p><w:r><w:t>header</w:t></w:r></w:p>";
    // Only the second leg puts a numbered paragraph in the header, and only the first leg adds a
    // numbered style, so references outside the body are tested from both sides.
    const auto headerPart = [](const std::string& inner) {
        return Input::Part{"header1.xml", "hdr", inner, "header+xml", "header"};
    };
    Case c{name,
           {{item("BASEITEM", 1) + plainPara("plain"),
             {numbering(abstractNum(0, "B%1") + num(1, 0)), styles(style("Normal", "")), headerPart(header)}},
            {item("BASEITEM", 1) + plainPara("plain") + item("LEG1ITEM", 2),
             {numbering(abstractNum(0, "B%1") + abstractNum(1, "L1%1") + num(1, 0) + num(2, 1)),
              styles(style("Normal", "") +
                     style("ListOne", "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr>")),
              headerPart(header)}},
            {item("LEG2ITEM", 2) + item("BASEITEM", 1) + plainPara("plain"),
             {numbering(abstractNum(0, "B%1") + abstractNum(1, "L2%1") + num(1, 0) + num(2, 1)),
              styles(style("Normal", "")), headerPart(item("HEADERITEM", 2))}}},
           options,
           0,
           {},
           {}};
    // Captures `first` by value because the check runs long after this function has returned.
    c.check = [first](const Entries& result) {
        const Lists lists(result);
        const std::string a = std::to_string(first), b = std::to_string(first + 1), d = std::to_string(first + 2);
        // With first = 1 this is "a1 a2 a3 n1 n2 n3 ", and with 101 it is "a101 a102 a103 n101
        // n102 n103 ". The three lists are thus numbered without gaps, the base list is not
        // duplicated, and abstract definitions come before the nums, as the schema wants.
        EXPECT_EQ("a" + a + " a" + b + " a" + d + " n" + a + " n" + b + " n" + d + " ", lists.order);
        const std::map<std::string, std::string> expected = {{"BASEITEM", "B%1"},
                                                             {"LEG1ITEM", "L1%1"},
                                                             {"LEG2ITEM", "L2%1"},
                                                             {"HEADERITEM", "L2%1"},
                                                             {"style ListOne", "L1%1"}};
        // Compares the whole map, so an extra numbered paragraph or style fails the case just as a
        // lost one does.
        EXPECT_EQ(expected, lists.textOf);
    };
    return c;
}

TEST_F(DocxDefinitionsMergeTest, DefinitionsOfBothLegs) {
    std::vector<Case> cases;
    cases.push_back(listsAddedByBothLegs("lists added by both legs", "", 1));
    // The offset is added to the numbering: 100 makes the first id 101 instead of 1.
    cases.push_back(listsAddedByBothLegs("lists from an offset", "--docx.debug.numberingIdOffset=100", 101));

    // The first leg's num 3 points to abstract 9, which its numbering part does not define. The
    // merge still succeeds with status 0 but logs the error. "mid" is the same in all three inputs
    // and keeps the two legs' edits apart.
    Case missing{"a list naming a missing definition is left out",
                 {{item("one", 1) + plainPara("mid") + plainPara("two"), {numbering(abstractNum(0, "B%1") + num(1, 0))}},
                  {item("ONE", 1) + plainPara("mid") + plainPara("two"),
                   {numbering(abstractNum(0, "B%1") + num(1, 0) + num(3, 9))}},
                  {item("one", 1) + plainPara("mid") + plainPara("TWO"), {numbering(abstractNum(0, "B%1") + num(1, 0))}}},
                 "",
                 0,
                 {"|Error|: ", "Error: num node referenced abstractNum that does not exist"},
                 [](const Entries& result) {
                     EXPECT_EQ("a1 n1 ", Lists(result).order);
                     // The paragraph the first leg rewrote must still lead to its list after the
                     // renumbering.
                     EXPECT_EQ("B%1", Lists(result).textOf["ONE"]);
                 }};
    cases.push_back(missing);

    // The first leg is saved in March and the second in February, so the first leg's italic has to
    // win over the second's underline. The base's date is the oldest of the three.
    Case newest{"a style both legs changed: the input saved last wins",
                {{plainPara("one"), {styles(style("S1", "<w:rPr><w:b/></w:rPr>"))}, "2020-01-01T00:00:00Z"},
                 {plainPara("ONE"), {styles(style("S1", "<w:rPr><w:i/></w:rPr>"))}, "2020-03-01T00:00:00Z"},
                 {plainPara("one"), {styles(style("S1", "<w:rPr><w:u w:val=\"single\"/></w:rPr>"))}, "2020-02-01T00:00:00Z"}},
                "",
                0,
                {},
                [](const Entries& result) {
                    const std::string& merged = result.at("/word/styles.xml");
                    EXPECT_NE(std::string::npos, merged.find("<w:i/>")) << merged;
                    // The losing leg's property must be gone, which shows that one side was chosen
                    // rather than both combined.
                    EXPECT_EQ(std::string::npos, merged.find("<w:u ")) << merged;
                }};
    cases.push_back(newest);

    // The size is in half-points, so "20" stands for 10 pt.
    const auto defaults = [](const std::string& size) {
        return styles("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"" + size +
                      "\"/></w:rPr></w:rPrDefault></w:docDefaults>" + style("Normal", ""));
    };
    // All three sizes differ, so each leg departs from the base and from the other leg, and
    // neither value can be taken as the only change.
    Case docDefaults{"document defaults changed by both legs are refused",
                     {{plainPara("one"), {defaults("20")}}, {plainPara("one"), {defaults("22")}}, {plainPara("one"), {defaults("24")}}},
                     "",
                     2,
                     {"Merging documents with modified styles is not yet implemented."},
                     {}};
    cases.push_back(docDefaults);

    const auto fonts = [](const std::string& inner) {
        return Input::Part{"fontTable.xml", "fonts", inner, "fontTable+xml", "fontTable"};
    };
    // Pitch stands before charset here, the reverse of the schema's order, so properties merely
    // copied in input order would fail the check.
    const std::string alpha = "<w:pitch w:val=\"variable\"/><w:charset w:val=\"00\"/>";
    // The first leg adds a family to Alpha, while the second makes its pitch fixed and adds Beta.
    // The inputs list Zeta first, so the sorted order cannot come from copying either.
    Case sortedFonts{"fonts come sorted by name, a merged font's properties in schema order",
                     {{plainPara("one"), {fonts(font("Zeta", "") + font("Alpha", alpha))}},
                      {plainPara("one"), {fonts(font("Zeta", "") + font("Alpha", alpha + "<w:family w:val=\"swiss\"/>"))}},
                      {plainPara("one"), {fonts(font("Zeta", "") + font("Beta", "") +
                                           font("Alpha", "<w:pitch w:val=\"fixed\"/><w:charset w:val=\"00\"/>"))}}},
                     "",
                     0,
                     {},
                     [](const Entries& result) {
                         const std::string& merged = result.at("/word/fontTable.xml");
                         EXPECT_LT(at(merged, "\"Alpha\""), at(merged, "\"Beta\"")) << merged;
                         EXPECT_LT(at(merged, "\"Beta\""), at(merged, "\"Zeta\"")) << merged;
                         // The property searches below start at Alpha's entry, so nothing earlier
                         // in the part can satisfy them.
                         const std::size_t alpha = at(merged, "\"Alpha\"");
                         EXPECT_LT(merged.find("<w:charset", alpha), merged.find("<w:family", alpha)) << merged;
                         EXPECT_LT(merged.find("<w:family", alpha), merged.find("<w:pitch w:val=\"fixed\"", alpha))
                             << merged;
                     }};
    cases.push_back(sortedFonts);
    // The log fragment is searched for letter by letter, so its spelling has to follow the
    // program's message exactly.
    Case altName{"an alternative font name changed by both legs is refused",
                 {{plainPara("one"), {fonts(font("Zeta", "<w:altName w:val=\"A\"/>"))}},
                  {plainPara("one"), {fonts(font("Zeta", "<w:altName w:val=\"B\"/>"))}},
                  {plainPara("one"), {fonts(font("Zeta", "<w:altName w:val=\"C\"/>"))}}},
                 "",
                 2,
                 {"usupported font attribute: node->name = altName"},
                 {}};
    cases.push_back(altName);

    const auto web = [](const std::string& inner) {
        return Input::Part{"webSettings.xml", "webSettings", inner, "webSettings+xml", "webSettings"};
    };
    // Each leg adds a different setting and both must survive. The inputs put optimizeForBrowser
    // before divs, the reverse of the schema's order, so the last check fails if the input order
    // is kept.
    Case webSettings{"web settings are written in schema order",
                     {{plainPara("one"), {web("<w:optimizeForBrowser/><w:divs/>")}},
                      {plainPara("one"), {web("<w:optimizeForBrowser/><w:divs/><w:doNotRelyOnCSS/>")}},
                      {plainPara("one"), {web("<w:optimizeForBrowser/><w:divs/><w:allowPNG/>")}}},
                     "",
                     0,
                     {},
                     [](const Entries& result) {
                         const std::string& merged = result.at("/word/webSettings.xml");
                         EXPECT_NE(std::string::npos, merged.find("<w:allowPNG/>")) << merged;
                         EXPECT_NE(std::string::npos, merged.find("<w:doNotRelyOnCSS/>")) << merged;
                         EXPECT_LT(at(merged, "<w:divs"), at(merged, "<w:optimizeForBrowser")) << merged;
                     }};
    cases.push_back(webSettings);

    // The relationship type is spelled out as a full URI here, where the other helpers give a
    // short name. The part name holds a folder, so the result is looked up as
    // "/word/glossary/document.xml".
    const auto glossary = [](const std::string& blocks) {
        return Input::Part{"glossary/document.xml", "glossaryDocument", "<w:docParts>" + blocks + "</w:docParts>",
                           "document.glossary+xml",
                           "http://schemas.openxmlformats.org/officeDocument/2006/relationships/glossaryDocument"};
    };
    // The first leg changes only block A and the second only block B, so the result must carry
    // both new texts.
    Case blocks{"building blocks changed by different legs merge by name",
                {{plainPara("one"), {glossary(block("A", "a") + block("B", "b"))}},
                 {plainPara("one"), {glossary(block("A", "LEG1A") + block("B", "b"))}},
                 {plainPara("one"), {glossary(block("A", "a") + block("B", "LEG2B"))}}},
                "",
                0,
                {},
                [](const Entries& result) {
                    const std::string& merged = result.at("/word/glossary/document.xml");
                    EXPECT_NE(std::string::npos, merged.find("LEG1A")) << merged;
                    EXPECT_NE(std::string::npos, merged.find("LEG2B")) << merged;
                }};
    cases.push_back(blocks);
    // No log text is expected here; the case rests on status 2, the absence of a result file and
    // no temporary files left behind.
    Case sameBlock{"a building block changed by both legs is refused",
                   {{plainPara("one"), {glossary(block("A", "a"))}},
                    {plainPara("one"), {glossary(block("A", "LEG1A"))}},
                    {plainPara("one"), {glossary(block("A", "LEG2A"))}}},
                   "",
                   2,
                   {},
                   {}};
    cases.push_back(sameBlock);

    for (const Case& c : cases)
        runCase(c);
}

// A list of picture bullets changed by both legs keeps its bullets and the
// images they show.
TEST_F(DocxDefinitionsMergeTest, PictureBulletsKeepTheirImages) {
    // The image's rId1 is resolved through the numbering part's own relationships, not the main
    // document's.
    const std::string bullet = "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape id=\"_x0000_i1025\" "
                               "style=\"width:9pt;height:9pt\"><v:imagedata r:id=\"rId1\" o:title=\"\"/></v:shape>"
                               "</w:pict></w:numPicBullet>";
    // The bullet comes before the abstract definition, as the schema orders them, and the level's
    // lvlPicBulletId 0 refers to the bullet's id 0.
    const std::string pictureList =
        bullet + abstractNum(0, "o", "<w:lvlPicBulletId w:val=\"0\"/>");
    // Passed as the input's `extra`, so it runs once packageOf has added the numbering part that
    // the relationship belongs to.
    const auto withImage = [](Package& package) {
        package.binary("/word/media/image1.png", "PNGBYTES", "image/png")
            .rel("/word/numbering.xml", {"rId1", "image", "media/image1.png"});
    };
    // As in the list cases, both legs add their own list under the same ids, abstract 1 and num 2,
    // which forces renumbering in a part that also holds a bullet. The empty string leaves the
    // saving time unset.
    Case c{"picture bullets",
           {{item("one", 1), {numbering(pictureList + num(1, 0))}, "", withImage},
            {item("one", 1) + item("LEG1", 2),
             {numbering(pictureList + abstractNum(1, "L1%1") + num(1, 0) + num(2, 1))}, "", withImage},
            {item("LEG2", 2) + item("one", 1),
             {numbering(pictureList + abstractNum(1, "L2%1") + num(1, 0) + num(2, 1))}, "", withImage}},
           "",
           0,
           {},
           [](const Entries& result) {
               const std::string& merged = result.at("/word/numbering.xml");
               std::smatch m;
               // Takes the bullet's id and its relationship id from the result instead of assuming
               // them, since the merge may renumber both. The checks below follow these two
               // values.
               ASSERT_TRUE(std::regex_search(merged, m, std::regex("<w:numPicBullet w:numPicBulletId=\"(\\d+)\">"
                                                                   ".*?r:id=\"([^\"]+)\"")))
                   << merged;
               // The level must name the bullet by the id it has now, or the list would lose its
               // picture.
               EXPECT_NE(std::string::npos, merged.find("<w:lvlPicBulletId w:val=\"" + m[1].str() + "\"/>"))
                   << merged;
               ASSERT_EQ(1u, result.count("/word/_rels/numbering.xml.rels"));
               const std::string& rels = result.at("/word/_rels/numbering.xml.rels");
               std::smatch target;
               // Attribute order in XML is free, so Id may come before or after Target; the target
               // is in group 1 or group 2 accordingly. The closing quote keeps rId1 from matching
               // rId10, and [^>]* keeps the match inside one element.
               ASSERT_TRUE(std::regex_search(rels, target,
                                             std::regex("Id=\"" + m[2].str() + "\"[^>]*Target=\"([^\"]+)\"|Target=\"([^\"]+)\"[^>]*Id=\"" +
                                                        m[2].str() + "\"")))
                   << rels;
               // Targets are relative to the folder of the numbering part, so "media/image1.png"
               // becomes "/word/media/image1.png".
               const std::string image = "/word/" + (target[1].matched ? target[1].str() : target[2].str());
               ASSERT_EQ(1u, result.count(image)) << rels;
               // Comparing the content shows that the image itself came through, not just an entry
               // with its name.
               EXPECT_EQ("PNGBYTES", result.at(image));
               const Lists lists(result);
               // at() throws when the paragraph is missing from the map, which the test framework
               // reports as a failure.
               EXPECT_EQ("L1%1", lists.textOf.at("LEG1"));
               EXPECT_EQ("L2%1", lists.textOf.at("LEG2"));
               EXPECT_EQ("o", lists.textOf.at("one"));
           }};
    runCase(c);
}

} // namespace docx_definitions_merge_test
