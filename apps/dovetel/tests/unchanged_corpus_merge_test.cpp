// Every .docx and .pptx of the corpus merged from the command line with two
// copies of itself that hold the same entries in other archive bytes (leg 1
// deflated, leg 2 stored, both in name order), so that no byte-equality
// shortcut applies. A merge in which nobody changed anything ends with
// status 0 and the base's content, or with one of the refusals the README
// names: status 2, the message that says why, and no result.
//
// The base's content, part by part. A base part is matched with a result
// part through the relationships from the package down (partMap), else by
// its name:
// - every part of the base has its result part and the result has no
//   other, except the comments parts of a .docx and their companions,
//   which the merge does not keep, nor the relationships to them;
// - a part that is not well-formed XML keeps its bytes;
// - a relationships part holds the same relationships (type, matched
//   target part or external target, mode);
// - "/[Content_Types].xml" gives every part the base part's content type;
// - "/docProps/core.xml" keeps every property but the revision and the
//   modification date, which the merge renews;
// - any other XML part keeps its root element and its text: the character
//   data in document order without field instructions and the cached text
//   of a presentation's date-time fields, white space left out (the merge
//   joins runs, writes hyperlinks and simple fields as complex fields and
//   indents what it writes); notes in any order, as the merge writes them
//   in the order of their references, and those without text left out;
// - the documents of knownLosses lose what the table says.
//
// The documents are spread over a few tests by their place in name order,
// so that ctest -j runs them side by side.

#include "apps/dovetel/tests/corpus_merge_support.h"
#include "apps/dovetel/tests/word_package.h"
#include "core/primitive/tests/corpus_folder.h"
#include "core/primitive/system/local_path.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_path.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace unchanged_corpus_merge_test {

using dovetel_test::Entries;
using dovetel_test::RunResult;

const char theTrackedChanges[] = "Merging of docx files that already contain track changes is not supported.";
const char theSections[] =
    "Merging of docx files with multiple sections that have different headers or footers is not supported.";
const char theSlideLinks[] = "part in directory has a relationship with another part in the same directory";
const char theStrictForm[] = "strict form of Office Open XML";
const char theUnreadable[] = "One or more files could not be opened.";

// The refusals the README names, with the message that says why.
const std::map<std::string, std::string>& refusals() {
    static const std::map<std::string, std::string> documents = {
        // Tracked changes in the inputs.
        {"oxpt__001-DeletedRun", theTrackedChanges},
        {"oxpt__002-DeletedNumberedParagraphs", theTrackedChanges},
        {"oxpt__003-DeletedFieldCode", theTrackedChanges},
        {"oxpt__004-InsertedNumberingProperties", theTrackedChanges},
        {"oxpt__005-InsertedNumberedParagraph", theTrackedChanges},
        {"oxpt__006-DeletedTableRow", theTrackedChanges},
        {"oxpt__007-InsertedTableRow", theTrackedChanges},
        {"oxpt__008-InsertedFieldCode", theTrackedChanges},
        {"oxpt__009-InsertedParagraph", theTrackedChanges},
        {"oxpt__010-InsertedRun", theTrackedChanges},
        {"oxpt__011-InsertedMathChar", theTrackedChanges},
        {"oxpt__012-DeletedMathChar", theTrackedChanges},
        {"oxpt__013-DeletedParagraph", theTrackedChanges},
        {"oxpt__014-MovedParagraph", theTrackedChanges},
        {"oxpt__015-InsertedContentControl", theTrackedChanges},
        {"oxpt__016-DeletedContentControl", theTrackedChanges},
        {"oxpt__017-NumberingChange", theTrackedChanges},
        {"oxpt__018-ParagraphPropertiesChange", theTrackedChanges},
        {"oxpt__019-RunPropertiesChange", theTrackedChanges},
        {"oxpt__020-SectionPropertiesChange", theTrackedChanges},
        {"oxpt__021-TableGridChange", theTrackedChanges},
        {"oxpt__022-TablePropertiesChange", theTrackedChanges},
        {"oxpt__023-CellPropertiesChange", theTrackedChanges},
        {"oxpt__024-RowPropertiesChange", theTrackedChanges},
        {"oxpt__CZ001-Plain-Mod", theTrackedChanges},
        {"oxpt__CZ002-Multi-Paragraphs-Mod", theTrackedChanges},
        {"oxpt__CZ003-Multi-Paragraphs-Mod", theTrackedChanges},
        {"oxpt__CZ004-Multi-Paragraphs-in-Cell-Mod", theTrackedChanges},
        {"oxpt__HC031-Complicated-Document", theTrackedChanges},
        {"oxpt__RP009-Deleted-Table-Row", theTrackedChanges},
        {"oxpt__RP015-MoveFrom-MoveTo", theTrackedChanges},
        {"oxpt__RP027-Change-Section", theTrackedChanges},
        {"oxpt__RP050-Deleted-Footnote", theTrackedChanges},
        {"poi__58067", theTrackedChanges},
        {"poi__Tika-792", theTrackedChanges},
        {"poi__delins", theTrackedChanges},
        {"sdk__Comment020", theTrackedChanges},
        {"sdk__Comment042", theTrackedChanges},
        // Sections other than the last with headers or footers of their own.
        {"poi__stress010", theSections},
        {"sdk__complex2005_12rtm", theSections},
        // Slides that link to other slides.
        {"poi__keyframes", theSlideLinks},
        {"poi__shapes", theSlideLinks},
        {"poi__OverlappingRelations", theSlideLinks},
        // The strict form.
        {"sdk__CommentRangeStart", theStrictForm},
        {"sdk__Strict01", theStrictForm},
        {"sdk__customXmlDelRangeStart-Custom_XML_Markup_Deletion_Start-val-author-special-chars", theStrictForm},
        {"sdk__isLgl-Display_All_Levels_Using_Arabic_Numerals", theStrictForm},
        {"sdk___HC_viewPr-PresentationViewProperties-showComments-1", theStrictForm},
        // Broken packages: a layout without relationships, a document type
        // declaration, no archive or no whole one (encrypted, fuzzed, cut).
        {"ppptx__missing_rels_item", "part should have had relationships but doesn't"},
        {"poi__ExternalEntityInText", "a document type declaration is not allowed"},
        {"poi__bug53475-password-is-pass", theUnreadable},
        {"poi__clusterfuzz-testcase-minimized-POIXSLFFuzzer-6254434927378432", theUnreadable},
        {"poi__clusterfuzz-testcase-minimized-POIXWPFFuzzer-5313273089884160", theUnreadable},
        {"poi__truncated62886", theUnreadable},
    };
    return documents;
}

// Documents whose unchanged merge loses parts, found by this test and not
// mended yet, with the first loss. The test fails when one comes back
// whole: its row then goes.
const std::map<std::string, std::string>& knownLosses() {
    static const std::map<std::string, std::string> documents;
    return documents;
}

std::vector<fs::path> packages() {
    std::vector<fs::path> found;
    for (const char* folder : {"docx", "pptx", "large", "bad"}) {
        boost::system::error_code ec;
        for (fs::directory_iterator it(fs::path(dovetel_test::corpusFolder()) / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".docx" || it->path().extension() == ".pptx")
                found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The entries of an archive; false when the archive reader refuses it.
bool readEntries(const fs::path& path, Entries& entries) {
    zip::ZipArchiveReader reader;
    if (reader.open(primitive::LocalPathFactory::create(path.string())) != qv::ok) {
        qv::resetError();
        return false;
    }
    std::vector<zip::ZipArchiveReader::Files> files;
    bool read = reader.getZipFiles(files) == qv::ok;
    for (std::size_t i = 0; read && i < files.size(); ++i)
        read = reader.uncompress(files[i].path, entries[files[i].path->value()]) == qv::ok;
    qv::resetError();
    if (reader.close() != qv::ok)
        qv::resetError();
    return read;
}

struct FreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
typedef std::unique_ptr<xmlDoc, FreeDoc> Doc;

Doc parse(const std::string& xml) {
    return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "part.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
}

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

std::string attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    const std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// A presentation's date-time field, whose text the merge leaves out.
bool dateTimeField(const xmlNode* node) {
    return named(node, "fld") && attribute(node, "type").compare(0, 8, "datetime") == 0;
}

// The character data below node in document order, field instructions,
// date-time fields and white space left out.
void collectText(const xmlNode* node, std::string& out) {
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            for (const xmlChar* c = node->content; c && *c; ++c)
                if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                    out += static_cast<char>(*c);
        } else if (node->type == XML_ELEMENT_NODE && !named(node, "instrText") && !dateTimeField(node)) {
            collectText(node->children, out);
        }
    }
}

// The root element's namespace and name, then its text; the notes of a
// notes part that hold text each on a line, sorted.
std::string xmlContent(const std::string& xml) {
    const Doc doc = parse(xml);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return "<not well-formed>";
    std::string out = std::string(root->ns ? reinterpret_cast<const char*>(root->ns->href) : "") + " " +
                      reinterpret_cast<const char*>(root->name) + "\n";
    if (!named(root, "footnotes") && !named(root, "endnotes")) {
        collectText(root->children, out);
        return out;
    }
    // Notes are written in the order of their references; one that holds
    // no text (a separator, a note nothing refers to) may go.
    std::multiset<std::string> notes;
    for (const xmlNode* note = root->children; note; note = note->next) {
        if (note->type != XML_ELEMENT_NODE)
            continue;
        std::string text;
        collectText(note->children, text);
        if (!text.empty())
            notes.insert(text);
    }
    for (const std::string& note : notes)
        out += note + "\n";
    return out;
}

// The core properties but the revision and the modification date, by name.
std::string coreProperties(const std::string& xml) {
    const Doc doc = parse(xml);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::multiset<std::string> properties;
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || named(child, "revision") || named(child, "modified"))
            continue;
        std::string text;
        collectText(child->children, text);
        properties.insert(std::string(reinterpret_cast<const char*>(child->name)) + " = " + text);
    }
    std::string out;
    for (const std::string& property : properties)
        out += property + "\n";
    return out;
}

// "/word/_rels/document.xml.rels" to "/word/document.xml", "/_rels/.rels" to "/".
std::string sourceOf(const std::string& rels) {
    const std::size_t at = rels.rfind("/_rels/");
    const std::string file = rels.substr(at + 7, rels.size() - at - 7 - 5);
    return rels.substr(0, at + 1) + file;
}

std::string relsOf(const std::string& part) {
    const std::size_t at = part.rfind('/');
    return part.substr(0, at + 1) + "_rels/" + part.substr(at + 1) + ".rels";
}

struct Link {
    std::string id, type, target, mode;
    bool internal() const { return mode != "External" && !target.empty() && target[0] == '/'; }
};

// The relationships of a part's relationships part in stored order, internal
// targets as part names.
std::vector<Link> linksOf(const Entries& entries, const std::string& part) {
    std::vector<Link> links;
    const auto rels = entries.find(relsOf(part));
    const Doc doc = parse(rels == entries.end() ? std::string() : rels->second);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (!named(child, "Relationship"))
            continue;
        Link link{attribute(child, "Id"), attribute(child, "Type"), attribute(child, "Target"),
                  attribute(child, "TargetMode")};
        if (link.mode != "External" && !link.target.empty() && link.target[0] != '#') {
            const std::string folder = part.substr(0, part.rfind('/') + 1);
            const fs::path path(link.target[0] == '/' ? link.target : folder + link.target);
            link.target = path.lexically_normal().generic_string();
        }
        links.push_back(link);
    }
    return links;
}

// An entry whose bytes are well-formed XML (VML drawings have no XML type).
bool isXml(const std::string& bytes) {
    const Doc doc = parse(bytes);
    return doc && xmlDocGetRootElement(doc.get());
}

// Base part name to result part name, by the relationships from the
// package down. A relationship of the base is matched by one of the same
// type in the result that targets a part of the same name, else one whose
// part has the same bytes, else one of the same id, else one not matched
// yet whose part has the same XML content: the merge may renumber parts and
// relationship ids, keeps one of equal parts, and writes a part that may
// not be shared once for each part that refers to it, under a new name.
std::map<std::string, std::string> partMap(const Entries& base, const Entries& result) {
    std::map<std::string, std::string> map = {{"/", "/"}};
    std::vector<std::pair<std::string, std::string>> pending = {{"/", "/"}};
    const auto bytes = [](const Entries& entries, const std::string& name) {
        const auto found = entries.find(name);
        return found == entries.end() ? static_cast<const std::string*>(nullptr) : &found->second;
    };
    while (!pending.empty()) {
        const auto sources = pending.back();
        pending.pop_back();
        const std::vector<Link> to = linksOf(result, sources.second);
        std::set<std::string> taken;
        for (const Link& link : linksOf(base, sources.first)) {
            if (!link.internal() || map.count(link.target))
                continue;
            const std::string* const own = bytes(base, link.target);
            const Link* match = nullptr;
            for (int pass = 0; pass < 4 && !match; ++pass) {
                for (const Link& other : to) {
                    if (match || other.type != link.type || !other.internal())
                        continue;
                    const std::string* const theirs = bytes(result, other.target);
                    if ((pass == 0 && other.target == link.target) ||
                        (pass == 1 && own && theirs && *own == *theirs) || (pass == 2 && other.id == link.id) ||
                        (pass == 3 && own && theirs && !taken.count(other.target) && isXml(*own) &&
                         xmlContent(*own) == xmlContent(*theirs)))
                        match = &other;
                }
            }
            if (match) {
                taken.insert(match->target);
                map[link.target] = match->target;
                pending.emplace_back(link.target, match->target);
            }
        }
    }
    return map;
}

std::string mapped(const std::map<std::string, std::string>& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? name : found->second;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Part name to content type by the content types part, for the names given.
std::map<std::string, std::string> contentTypes(const Entries& entries) {
    const auto types = entries.find("/[Content_Types].xml");
    const Doc doc = parse(types == entries.end() ? std::string() : types->second);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::map<std::string, std::string> defaults, overrides;
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (named(child, "Default"))
            defaults[lower(attribute(child, "Extension"))] = attribute(child, "ContentType");
        else if (named(child, "Override"))
            overrides[lower(attribute(child, "PartName"))] = attribute(child, "ContentType");
    }
    std::map<std::string, std::string> byPart;
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        if (name == "/[Content_Types].xml" || name.back() == '/')
            continue;
        const auto found = overrides.find(lower(name));
        const std::size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos || dot < name.rfind('/') ? "" : lower(name.substr(dot + 1));
        byPart[name] = found != overrides.end() ? found->second : defaults.count(extension) ? defaults[extension] : "";
    }
    return byPart;
}

// Parts a .docx merge leaves out by design: the comments and their companions.
bool droppedByDesign(const std::string& type) {
    static const std::set<std::string> comments = {
        "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsIds+xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtensible+xml",
    };
    return comments.count(type) != 0;
}

// The relationships of a part as type, target (an internal one as the
// result part it is matched with) and mode, sorted, less those to parts
// the merge leaves out by design.
std::string relationships(const Entries& entries, const std::string& part,
                          const std::map<std::string, std::string>& toResult,
                          const std::map<std::string, std::string>& types) {
    std::set<std::string> found;
    for (const Link& link : linksOf(entries, part)) {
        const auto type = types.find(link.target);
        if (link.internal() && type != types.end() && droppedByDesign(type->second))
            continue;
        found.insert(link.type + " " + (link.internal() ? mapped(toResult, link.target) : link.target) + " " + link.mode);
    }
    std::string out;
    for (const std::string& relationship : found)
        out += relationship + "\n";
    return out;
}

// What differs between the base's content and the result's, by the rules
// above; empty when nothing does.
std::string contentFault(const Entries& base, const Entries& result) {
    const std::map<std::string, std::string> baseTypes = contentTypes(base);
    const std::map<std::string, std::string> resultTypes = contentTypes(result);
    const std::map<std::string, std::string> map = partMap(base, result);
    std::set<std::string> accounted = {"/[Content_Types].xml"};
    std::string fault;
    for (const auto& entry : base) {
        const std::string& name = entry.first;
        if (name.back() == '/' || name == "/[Content_Types].xml")
            continue;
        const auto type = baseTypes.find(name);
        const std::string baseType = type == baseTypes.end() ? std::string() : type->second;
        const bool rels = name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0;
        const std::string target = rels ? relsOf(mapped(map, sourceOf(name))) : mapped(map, name);
        const auto merged = result.find(target);
        if (droppedByDesign(baseType)) {
            if (merged != result.end())
                fault += "a comments part is kept: " + name + "\n";
            continue;
        }
        if (merged == result.end()) {
            // A relationships part left with none is not written.
            if (!rels || !relationships(base, sourceOf(name), {}, baseTypes).empty())
                fault += "lost: " + name + "\n";
            continue;
        }
        accounted.insert(target);
        const auto resultType = resultTypes.find(target);
        if (resultType == resultTypes.end() || resultType->second != baseType)
            fault += "content type of " + name + ": " + baseType + " became " +
                     (resultType == resultTypes.end() ? std::string("none") : resultType->second) + "\n";
        if (rels) {
            const std::string before = relationships(base, sourceOf(name), map, baseTypes);
            const std::string after = relationships(result, sourceOf(target), {}, resultTypes);
            if (before != after)
                fault += "relationships of " + name + " differ:\n" + before + "became\n" + after;
        } else if (entry.second == merged->second) {
            continue;
        } else if (name == "/docProps/core.xml") {
            if (coreProperties(entry.second) != coreProperties(merged->second))
                fault += "core properties differ:\n" + coreProperties(entry.second) + "became\n" +
                         coreProperties(merged->second);
        } else if (isXml(entry.second)) {
            const std::string before = xmlContent(entry.second), after = xmlContent(merged->second);
            if (before != after) {
                const auto at = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
                const std::size_t from = static_cast<std::size_t>(at.first - before.begin());
                const std::size_t start = from < 40 ? 0 : from - 40;
                fault += "the text of " + name + " differs from byte " + std::to_string(from) + ": ..." +
                         before.substr(start, 100) + "... became ..." + after.substr(start, 100) + "...\n";
            }
        } else {
            fault += "the bytes of " + name + " differ\n";
        }
    }
    for (const auto& entry : result) {
        if (!accounted.count(entry.first) && entry.first.back() != '/')
            fault += "new: " + entry.first + "\n";
    }
    return fault;
}

// Under the address sanitizer a merge takes several times as long: that
// build merges every third document in name order, refusals included.
#if defined(__SANITIZE_ADDRESS__)
const std::size_t theStride = 3;
#else
const std::size_t theStride = 1;
#endif

const int theShards = 6;

class UnchangedCorpusMergeTest : public dovetel_test::ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnchangedCorpusMergeTest, GivesBackTheBaseOrRefusesWithItsReason) {
    const std::vector<fs::path> corpus = packages();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus packages in " << dovetel_test::corpusFolder();
    std::size_t merged = 0;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < corpus.size(); i += theShards) {
        if (i % theStride != 0)
            continue;
        const fs::path& input = corpus[i];
        const std::string name = input.stem().string();
        const std::string extension = input.extension().string();
        SCOPED_TRACE(input.parent_path().filename().string() + "/" + name);
        const fs::path leg1 = dir / ("leg1" + extension), leg2 = dir / ("leg2" + extension);
        const fs::path result = dir / ("merged" + extension);
        Entries base;
        if (readEntries(input, base)) {
            dovetel_test::writePackage(base, leg1);
            dovetel_test::writePackage(base, leg2, true);
        } else {
            // No archive to copy: the legs are the bytes with a byte more
            // and two more.
            const std::string bytes = dovetel_test::readFile(input);
            writeFile(leg1.filename().string(), bytes + std::string(1, '\0'));
            writeFile(leg2.filename().string(), bytes + std::string(2, '\0'));
        }
        const std::string bytes = dovetel_test::readFile(input);
        ASSERT_NE(bytes, dovetel_test::readFile(leg1));
        ASSERT_NE(bytes, dovetel_test::readFile(leg2));

        fs::remove_all(dir / "logs");
        const RunResult r = run("-m -p " + std::string(extension == ".pptx" ? "pptx" : "docx") + "-vessa-1.0 -b '" +
                                input.string() + "' -1 '" + leg1.string() + "' -2 '" + leg2.string() + "' -r '" +
                                result.string() + "'");
        const auto refusal = refusals().find(name);
        if (refusal != refusals().end()) {
            EXPECT_EQ(2, r.status) << r.err.substr(0, 3000);
            EXPECT_NE(std::string::npos, r.err.find(refusal->second)) << r.err.substr(0, 3000);
            EXPECT_FALSE(fs::exists(result));
        } else {
            ++merged;
            EXPECT_EQ(0, r.status) << r.err.substr(0, 3000);
            if (r.status == 0) {
                Entries out;
                EXPECT_TRUE(readEntries(result, out));
                const std::string fault = contentFault(base, out);
                const auto loss = knownLosses().find(name);
                if (loss == knownLosses().end())
                    EXPECT_EQ("", fault);
                else
                    EXPECT_EQ(0u, fault.find(loss->second)) << fault;
            }
        }
        fs::remove(leg1);
        fs::remove(leg2);
        fs::remove(result);
    }
    RecordProperty("merged", static_cast<int>(merged));
}

INSTANTIATE_TEST_SUITE_P(Shards, UnchangedCorpusMergeTest, ::testing::Range(0, theShards));

// The content rule itself: what a merge may rewrite passes, a lost part,
// text, relationship, property or content type is found.
TEST(UnchangedContent, FindsWhatALossChanges) {
    const std::string types = "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
                              "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package."
                              "relationships+xml'/><Default Extension='png' ContentType='image/png'/>"
                              "<Override PartName='/word/document.xml' ContentType='application/vnd."
                              "openxmlformats-officedocument.wordprocessingml.document.main+xml'/>"
                              "<Override PartName='/docProps/core.xml' ContentType='application/vnd."
                              "openxmlformats-package.core-properties+xml'/></Types>";
    const auto document = [](const std::string& body) {
        return "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body>" + body +
               "</w:body></w:document>";
    };
    const auto rels = [](const std::string& id, const std::string& target) {
        return "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'><Relationship "
               "Id='" + id + "' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image' "
               "Target='" + target + "'/></Relationships>";
    };
    const auto core = [](const std::string& revision, const std::string& title) {
        return "<cp:coreProperties xmlns:cp='http://schemas.openxmlformats.org/package/2006/metadata/"
               "core-properties' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>" + title +
               "</dc:title><cp:revision>" + revision + "</cp:revision></cp:coreProperties>";
    };
    const Entries base = {
        {"/[Content_Types].xml", types},
        {"/word/document.xml", document("<w:p><w:r><w:t>One two</w:t></w:r><w:r><w:t xml:space='preserve'> three"
                                        "</w:t></w:r><w:fldSimple w:instr='PAGE'><w:r><w:t>4</w:t></w:r>"
                                        "</w:fldSimple></w:p>")},
        {"/word/_rels/document.xml.rels", rels("rId1", "media/image1.png")},
        {"/word/media/image1.png", "PNG"},
        {"/docProps/core.xml", core("1", "Title")},
    };
    struct Row {
        const char* what;
        const char* name;
        std::string bytes; // "" removes the entry
        bool holds;
    } rows[] = {
        {"runs joined, indented, a field written as a complex one", "/word/document.xml",
         document("<w:p>\n  <w:r><w:t>One two three</w:t></w:r>\n  <w:r><w:fldChar w:fldCharType='begin'/>"
                  "<w:instrText> PAGE </w:instrText><w:fldChar w:fldCharType='separate'/><w:t>4</w:t>"
                  "<w:fldChar w:fldCharType='end'/></w:r></w:p>"),
         true},
        {"a relationship renumbered and written from the root", "/word/_rels/document.xml.rels",
         rels("rId7", "/word/media/image1.png"), true},
        {"the revision renewed", "/docProps/core.xml", core("2", "Title"), true},
        {"a word lost", "/word/document.xml", document("<w:p><w:r><w:t>One three 4</w:t></w:r></w:p>"), false},
        {"a relationship to another part", "/word/_rels/document.xml.rels", rels("rId1", "media/image2.png"), false},
        {"a property changed", "/docProps/core.xml", core("1", "Other"), false},
        {"a picture changed", "/word/media/image1.png", "GIF", false},
        {"a picture lost", "/word/media/image1.png", "", false},
        {"a part added", "/word/media/image9.png", "PNG", false},
        {"a content type changed", "/[Content_Types].xml",
         types.substr(0, types.find("image/png")) + "image/gif" + types.substr(types.find("image/png") + 9), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Entries result = base;
        if (row.bytes.empty())
            result.erase(row.name);
        else
            result[row.name] = row.bytes;
        EXPECT_EQ(row.holds, contentFault(base, result).empty()) << contentFault(base, result);
    }
}

class UnchangedMergeTest : public dovetel_test::ProgramTest {
protected:
    // The package as base, merged with a deflated and a stored copy of it.
    RunResult mergeCopies(const packagetest::Package& package, Entries& base) {
        package.write((dir / "base.docx").string());
        base = dovetel_test::readPackage(dir / "base.docx");
        dovetel_test::writePackage(base, dir / "leg1.docx");
        dovetel_test::writePackage(base, dir / "leg2.docx", true);
        return run("-m -b base.docx -1 leg1.docx -2 leg2.docx -r merged.docx");
    }
};

// Task panes of web extensions: a part of a kind the merge does not know,
// with relationships of its own, which are explained in every merge of the
// package. Unchanged, it comes back with its references and relationships.
TEST_F(UnchangedMergeTest, APartOfAnUnknownKindWithRelationshipsComesBack) {
    const std::string extensions = "http://schemas.microsoft.com/office/2011/relationships/";
    packagetest::Package package = dovetel_test::wordPackage(
        std::string("<w:document xmlns:w=\"") + wordtest::theW + "\"><w:body>" + wordtest::p("Text") +
            "</w:body></w:document>",
        "Writer");
    package
        .xml("/word/webextensions/taskpanes.xml",
             "<wetp:taskpanes xmlns:wetp=\"http://schemas.microsoft.com/office/webextensions/taskpanes/2010/11\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><wetp:taskpane "
             "dockstate=\"right\"><wetp:webextensionref r:id=\"rId1\"/></wetp:taskpane></wetp:taskpanes>",
             "application/vnd.ms-office.webextensiontaskpanes+xml")
        .xml("/word/webextensions/webextension1.xml",
             "<we:webextension xmlns:we=\"http://schemas.microsoft.com/office/webextensions/webextension/2010/11\" "
             "id=\"{1}\"><we:reference id=\"wa1\" version=\"1.0\" store=\"en-US\" storeType=\"OMEX\"/>"
             "</we:webextension>",
             "application/vnd.ms-office.webextension+xml")
        .rel("/", {"rId3", extensions + "webextensiontaskpanes", "word/webextensions/taskpanes.xml"})
        .rel("/word/webextensions/taskpanes.xml", {"rId1", extensions + "webextension", "webextension1.xml"});
    Entries base;
    const RunResult r = mergeCopies(package, base);
    ASSERT_EQ(0, r.status) << r.err;
    const Entries merged = dovetel_test::readPackage(dir / "merged.docx");
    EXPECT_EQ("", contentFault(base, merged));
    // The reference names the relationship to the extension.
    const std::string taskpanes = merged.count("/word/webextensions/taskpanes.xml")
                                      ? merged.at("/word/webextensions/taskpanes.xml")
                                      : std::string();
    const std::size_t at = taskpanes.find("r:id=\"");
    ASSERT_NE(std::string::npos, at) << taskpanes;
    const std::string id = taskpanes.substr(at + 6, taskpanes.find('"', at + 6) - at - 6);
    const std::string rels = merged.count("/word/webextensions/_rels/taskpanes.xml.rels")
                                 ? merged.at("/word/webextensions/_rels/taskpanes.xml.rels")
                                 : std::string();
    EXPECT_TRUE(std::regex_search(rels, std::regex("<Relationship [^>]*Id=\"" + id +
                                                   "\"[^>]*Target=\"webextension1.xml\"|<Relationship [^>]*"
                                                   "Target=\"webextension1.xml\"[^>]*Id=\"" + id + "\"")))
        << id << " in " << rels;
}

// A package of the strict form is refused as it is read, with a message
// that says why, and leaves no result.
TEST_F(UnchangedMergeTest, TheStrictFormIsRefused) {
    packagetest::Package package;
    package
        .xml("/word/document.xml",
             "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body><w:p><w:r><w:t>"
             "Text</w:t></w:r></w:p></w:body></w:document>",
             wordtest::theWordTypes + "document.main+xml")
        .rel("/", {"rId1", "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
                   "word/document.xml"});
    Entries base;
    const RunResult r = mergeCopies(package, base);
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("Merging of documents in the strict form of Office Open XML")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "merged.docx"));
}

} // namespace unchanged_corpus_merge_test
