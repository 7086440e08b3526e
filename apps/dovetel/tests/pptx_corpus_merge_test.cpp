// Every presentation of the corpus merged three ways from the command line
// with legs made here: leg 1 edits the text of one slide and the notes of
// another, leg 2 the text of another and removes a third. The result holds
// the slides of the base in order less the removed one, with the edits,
// each notes slide linked back to its slide; it also merges with itself
// unchanged. One start of the presentation program opens every result.

#include "apps/dovetel/tests/corpus_merge_support.h"
#include "core/primitive/tests/corpus_folder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace pptx_corpus_merge_test {

using dovetel_test::Entries;
using dovetel_test::readFile;
using dovetel_test::RunResult;

const char theDrawing[] = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Presentations the merge refuses by design, with the message that says why.
const std::map<std::string, std::string>& refusedPresentations() {
    static const std::map<std::string, std::string> documents = {
        // Slides that link to other slides.
        {"poi__keyframes", "part in directory has a relationship with another part in the same directory"},
        {"poi__shapes", "part in directory has a relationship with another part in the same directory"},
        // A layout without relationships; the strict form.
        {"ppptx__missing_rels_item", "part should have had relationships but doesn't"},
        {"sdk___HC_viewPr-PresentationViewProperties-showComments-1", "strict form of Office Open XML"},
    };
    return documents;
}

std::vector<fs::path> presentations() {
    std::vector<fs::path> found;
    boost::system::error_code ec;
    for (fs::directory_iterator it(fs::path(dovetel_test::corpusFolder()) / "pptx", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".pptx")
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool isDrawing(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->name, BAD_CAST name) &&
           xmlStrEqual(node->ns->href, BAD_CAST theDrawing);
}

// The a:t texts of a slide, joined; those of date-time fields left out.
std::string slideText(const std::string& xml) {
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "slide.xml", nullptr, XML_PARSE_NONET);
    std::string text;
    std::vector<xmlNode*> pending{doc ? xmlDocGetRootElement(doc) : nullptr};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        for (xmlNode* child = node ? node->last : nullptr; child; child = child->prev)
            pending.push_back(child);
        if (!isDrawing(node, "t"))
            continue;
        xmlChar* type = isDrawing(node->parent, "fld") ? xmlGetProp(node->parent, BAD_CAST "type") : nullptr;
        const bool dateTime = type && xmlStrstr(type, BAD_CAST "datetime");
        xmlFree(type);
        xmlChar* content = dateTime ? nullptr : xmlNodeGetContent(node);
        text += content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
    }
    xmlFreeDoc(doc);
    return text;
}

std::string folderOf(const std::string& part) { return part.substr(0, part.rfind('/') + 1); }

std::string relsOf(const std::string& part) {
    return folderOf(part) + "_rels/" + part.substr(part.rfind('/') + 1) + ".rels";
}

// "../slides/slide1.xml" seen from the part's folder, as a part name.
std::string resolve(const std::string& folder, const std::string& target) {
    if (!target.empty() && target[0] == '/')
        return target;
    std::vector<std::string> segments;
    std::string path = folder + target;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string name;
    for (const std::string& segment : segments)
        name += "/" + segment;
    return name;
}

// Relationship id -> (type, target part) of a relationships part.
std::map<std::string, std::pair<std::string, std::string>> relationships(const Entries& entries,
                                                                         const std::string& part) {
    std::map<std::string, std::pair<std::string, std::string>> found;
    const auto rels = entries.find(relsOf(part));
    if (rels == entries.end())
        return found;
    static const std::regex relationship("<Relationship\\b[^>]*>");
    static const std::regex id("\\bId=\"([^\"]*)\"");
    static const std::regex type("\\bType=\"([^\"]*)\"");
    static const std::regex target("\\bTarget=\"([^\"]*)\"");
    for (std::sregex_iterator it(rels->second.begin(), rels->second.end(), relationship), end; it != end; ++it) {
        const std::string element = it->str();
        std::smatch i, y, t;
        if (std::regex_search(element, i, id) && std::regex_search(element, y, type) &&
            std::regex_search(element, t, target))
            found[i[1]] = {y[1], resolve(folderOf(part), t[1])};
    }
    return found;
}

// The slide parts in slide-list order, with the r:id of each entry.
std::vector<std::pair<std::string, std::string>> slideList(const Entries& entries) {
    std::vector<std::pair<std::string, std::string>> slides;
    const std::string& presentation = entries.at("/ppt/presentation.xml");
    const auto rels = relationships(entries, "/ppt/presentation.xml");
    const std::size_t start = presentation.find("sldIdLst>");
    const std::size_t stop = presentation.find("sldIdLst>", start + 1);
    if (start == std::string::npos || stop == std::string::npos)
        return slides;
    const std::string list = presentation.substr(start, stop - start);
    static const std::regex entry("<(?:\\w+:)?sldId\\b[^>]*\\br:id=\"([^\"]*)\"");
    for (std::sregex_iterator it(list.begin(), list.end(), entry), end; it != end; ++it) {
        const auto found = rels.find((*it)[1]);
        slides.emplace_back(found == rels.end() ? std::string() : found->second.second, (*it)[1]);
    }
    return slides;
}

std::vector<std::string> corpusSlideTexts(const Entries& entries) {
    std::vector<std::string> texts;
    for (const auto& slide : slideList(entries)) {
        const auto part = entries.find(slide.first);
        texts.push_back(part == entries.end() ? std::string("<missing ") + slide.first + ">" : slideText(part->second));
    }
    return texts;
}

// Per master in list order its number of layouts, per slide whether its
// notes slide (if any) links back to it.
std::vector<std::string> structure(const Entries& entries) {
    std::vector<std::string> lines;
    for (const auto& link : relationships(entries, "/ppt/presentation.xml")) {
        if (link.second.first.find("/slideMaster") == std::string::npos)
            continue;
        const auto master = entries.find(link.second.second);
        const std::string xml = master == entries.end() ? std::string() : master->second;
        std::size_t layouts = 0;
        for (std::size_t at = xml.find("sldLayoutId "); at != std::string::npos; at = xml.find("sldLayoutId ", at + 1))
            ++layouts;
        lines.push_back("master with " + std::to_string(layouts) + " layouts");
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& slide : slideList(entries)) {
        std::string line = "slide";
        for (const auto& link : relationships(entries, slide.first)) {
            if (link.second.first.find("/notesSlide") == std::string::npos)
                continue;
            bool back = false;
            for (const auto& notesLink : relationships(entries, link.second.second))
                back = back || notesLink.second.second == slide.first;
            line += back ? " with its notes" : " with notes not linked back";
        }
        lines.push_back(line);
    }
    return lines;
}

// Puts the marker before the text of the first a:t of the slide.
bool editSlide(Entries& entries, const std::string& slide, const std::string& marker) {
    std::string& xml = entries[slide];
    static const std::regex text("<a:t>");
    std::smatch first;
    if (!std::regex_search(xml, first, text))
        return false;
    xml.insert(first.position(0) + first.length(0), marker);
    return true;
}

// Puts the marker before the text of the first run of the part (field
// texts are left alone).
bool editRun(Entries& entries, const std::string& part, const std::string& marker) {
    std::string& xml = entries[part];
    for (std::size_t run = xml.find("<a:r>"); run != std::string::npos; run = xml.find("<a:r>", run + 1)) {
        const std::size_t end = xml.find("</a:r>", run);
        const std::size_t text = xml.find("<a:t>", run);
        if (text != std::string::npos && text < end) {
            xml.insert(text + 5, marker);
            return true;
        }
    }
    return false;
}

// The notes slide of a slide, "" for none.
std::string notesOf(const Entries& entries, const std::string& slide) {
    for (const auto& link : relationships(entries, slide)) {
        if (link.second.first.find("/notesSlide") != std::string::npos)
            return link.second.second;
    }
    return std::string();
}

// Removes the slide, its list entry and relationship, and its notes slide.
void removeSlide(Entries& entries, const std::string& slide, const std::string& rid) {
    std::string& presentation = entries["/ppt/presentation.xml"];
    presentation = std::regex_replace(presentation,
                                      std::regex("<(\\w+:)?sldId\\b[^>]*\\br:id=\"" + rid + "\"[^>]*/>"), "");
    std::string& rels = entries[relsOf("/ppt/presentation.xml")];
    rels = std::regex_replace(rels, std::regex("<Relationship\\b[^>]*\\bId=\"" + rid + "\"[^>]*/>"), "");
    std::vector<std::string> gone{slide};
    for (const auto& link : relationships(entries, slide)) {
        if (link.second.first.find("/notesSlide") != std::string::npos)
            gone.push_back(link.second.second);
    }
    std::string& types = entries["/[Content_Types].xml"];
    for (const std::string& part : gone) {
        entries.erase(part);
        entries.erase(relsOf(part));
        types = std::regex_replace(types, std::regex("<Override\\b[^>]*PartName=\"" + part + "\"[^>]*/>"), "");
    }
}

void write(const Entries& entries, const fs::path& path, bool stored = false) {
    dovetel_test::writePackage(entries, path, stored);
}

Entries read(const fs::path& path) { return dovetel_test::readPackage(path); }

class PptxCorpusMergeTest : public dovetel_test::ProgramTest {
protected:
    RunResult merge(const std::string& base, const std::string& leg1, const std::string& leg2,
                    const std::string& result) {
        fs::remove_all(dir / "logs");
        return run("-m -p pptx-vessa-1.0 -b '" + base + "' -1 '" + leg1 + "' -2 '" + leg2 + "' -r '" + result +
                   "' --memory.profiling 1");
    }
};

TEST_F(PptxCorpusMergeTest, EveryPresentationMergesWithScriptedLegs) {
    const std::vector<fs::path> corpus = presentations();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus presentations in " << dovetel_test::corpusFolder() << "/pptx";
    std::vector<std::string> results;
    std::vector<std::string> edited; // the results that hold leg 1's edit
    std::vector<std::string> noting; // the results that hold leg 1's notes edit
    for (const fs::path& input : corpus) {
        const std::string name = input.stem().string();
        SCOPED_TRACE(name);
        const Entries base = read(input);
        const auto slides = slideList(base);
        std::vector<std::string> expected = corpusSlideTexts(base);
        Entries leg1 = base;
        Entries leg2 = base;
        // Leg 1 edits the first slide with text; leg 2 the last one at
        // least four slides on and removes the one two slides on, or else
        // edits one at least two slides on. Changes of the two legs on
        // neighbouring slides would meet, as in any three-way merge.
        const std::size_t none = slides.size();
        std::size_t first = none;
        for (std::size_t i = 0; i < slides.size() && first == none; ++i) {
            if (editSlide(leg1, slides[i].first, "EDIT-ONE "))
                first = i;
        }
        std::size_t last = none;
        for (std::size_t i = slides.size(); first != none && i-- > first + 4 && last == none;) {
            if (editSlide(leg2, slides[i].first, "EDIT-TWO "))
                last = i;
        }
        const std::size_t removed = last == none ? none : first + 2;
        for (std::size_t i = slides.size(); first != none && last == none && i-- > first + 2;) {
            if (editSlide(leg2, slides[i].first, "EDIT-TWO "))
                last = i;
        }
        if (first != none)
            expected[first] = slideText(leg1[slides[first].first]);
        if (last != none)
            expected[last] = slideText(leg2[slides[last].first]);
        // Leg 1 also edits the notes of the last slide that has some (not
        // the one leg 2 removes): beside leg 2's edit of that slide or of
        // one before it.
        std::size_t noted = none;
        for (std::size_t i = slides.size(); i-- > 0 && noted == none;) {
            const std::string notes = notesOf(leg1, slides[i].first);
            if (i != removed && !notes.empty() && editRun(leg1, notes, "NOTES-ONE "))
                noted = removed != none && i > removed ? i - 1 : i;
        }
        if (removed != none) {
            removeSlide(leg2, slides[removed].first, slides[removed].second);
            expected.erase(expected.begin() + removed);
        }
        write(leg1, dir / (name + "-1.pptx"));
        write(leg2, dir / (name + "-2.pptx"));

        const std::string result = name + "-merged.pptx";
        const RunResult r = merge(input.string(), name + "-1.pptx", name + "-2.pptx", result);
        const auto refusal = refusedPresentations().find(name);
        if (refusal != refusedPresentations().end()) {
            EXPECT_EQ(2, r.status) << r.log;
            EXPECT_NE(std::string::npos, r.log.find(refusal->second)) << r.log;
            EXPECT_FALSE(fs::exists(dir / result));
            continue;
        }
        EXPECT_EQ(0, r.status) << r.log;
        if (r.status != 0)
            continue;
        const Entries merged = read(dir / result);
        EXPECT_EQ(expected, corpusSlideTexts(merged));
        for (const std::string& line : structure(merged))
            EXPECT_EQ(std::string::npos, line.find("not linked back")) << line;
        if (noted != none) {
            const auto mergedSlides = slideList(merged);
            const auto notes =
                noted < mergedSlides.size() ? merged.find(notesOf(merged, mergedSlides[noted].first)) : merged.end();
            EXPECT_TRUE(notes != merged.end() && notes->second.find("NOTES-ONE") != std::string::npos)
                << "the notes of slide " << noted << " lost leg 1's edit";
            noting.push_back(result);
        }
        results.push_back(result);
        if (first != none)
            edited.push_back(result);

        // Merged with itself (three archives that differ, parts that do
        // not) the presentation keeps its slides and texts.
        write(base, dir / (name + "-copy.pptx"));
        write(base, dir / (name + "-stored.pptx"), true);
        const RunResult same =
            merge(input.string(), name + "-copy.pptx", name + "-stored.pptx", name + "-same.pptx");
        EXPECT_EQ(0, same.status) << same.log;
        if (same.status != 0)
            continue;
        const Entries unchanged = read(dir / (name + "-same.pptx"));
        EXPECT_EQ(corpusSlideTexts(base), corpusSlideTexts(unchanged));
        EXPECT_EQ(structure(base), structure(unchanged));
    }

    // One start of the presentation program opens every result.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, results, "odp")) << readFile(dir / "office.log");
    for (const std::string& result : results) {
        const fs::path opened = dir / "opened" / (fs::path(result).stem().string() + ".odp");
        EXPECT_TRUE(fs::exists(opened)) << result << "\n" << readFile(dir / "office.log");
        if (fs::exists(opened) && std::find(edited.begin(), edited.end(), result) != edited.end()) {
            EXPECT_NE(std::string::npos, read(opened)["/content.xml"].find("EDIT-ONE")) << result;
        }
        if (fs::exists(opened) && std::find(noting.begin(), noting.end(), result) != noting.end()) {
            EXPECT_NE(std::string::npos, read(opened)["/content.xml"].find("NOTES-ONE")) << result;
        }
    }
}

// Leg 1 edits slide 2 and is saved by the presentation program, which
// rewrites every slide; leg 2 edits slide 4. Both versions of slide 4
// stand at its place, leg 1's first.
TEST_F(PptxCorpusMergeTest, BothVersionsOfASlideStandAtItsPlaceWhenALegWasSavedElsewhere) {
    const fs::path deck = fs::path(dovetel_test::corpusFolder()) / "pptx" / "oxpt__FiveSlides.pptx";
    if (!fs::exists(deck))
        GTEST_SKIP() << "no corpus deck " << deck;
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    const Entries base = read(deck);
    const auto slides = slideList(base);
    ASSERT_EQ(5u, slides.size());
    Entries leg1 = base, leg2 = base;
    ASSERT_TRUE(editSlide(leg1, slides[1].first, "LEGONE "));
    ASSERT_TRUE(editSlide(leg2, slides[3].first, "LEGTWO "));
    fs::create_directories(dir / "saved");
    write(leg1, dir / "saved" / "leg1.pptx");
    write(leg2, dir / "leg2.pptx");
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir / "saved", {"leg1.pptx"}, "pptx"))
        << readFile(dir / "saved" / "office.log");
    const fs::path saved = dir / "saved" / "opened" / "leg1.pptx";
    const RunResult r = merge(deck.string(), saved.string(), (dir / "leg2.pptx").string(), "merged.pptx");
    ASSERT_EQ(1, r.status) << r.log;
    std::vector<std::string> expected = corpusSlideTexts(read(saved));
    ASSERT_EQ(5u, expected.size());
    ASSERT_NE(std::string::npos, expected[1].find("LEGONE"));
    expected.insert(expected.begin() + 4, corpusSlideTexts(leg2)[3]);
    EXPECT_EQ(expected, corpusSlideTexts(read(dir / "merged.pptx")));
}

} // namespace pptx_corpus_merge_test
