// Every word-processing document of the corpus merged three ways from the
// command line with legs made here: leg 1 changes a word of one paragraph
// and inserts a paragraph after it, leg 2 changes a word of a paragraph far
// away and deletes another; a table cell, a header and the result of a table
// of contents are edited by a leg where the document has them. The text of the result, read here from the
// main document and the headers, is the text of the base with every edit
// applied. One start of the word processor opens every result. There, and
// in the merges of the corpus's own three-way sets, the blocks of the body
// that neither leg touched come out once each, in the base's order.

#include "apps/dovetel/tests/corpus_merge_support.h"
#include "core/primitive/tests/corpus_folder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace docx_corpus_merge_test {

using dovetel_test::Entries;
using dovetel_test::readFile;
using dovetel_test::RunResult;

const char theW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

const char theLeg1Word[] = "LEGONEWORD";
const char theLeg1Paragraph[] = "LEGONE inserted paragraph";
const char theLeg2Word[] = "LEGTWOWORD";
const char theTableWord[] = "TABLEWORD";
const char theHeaderWord[] = "HEADERWORD";
const char theTocWord[] = "TOCWORD";

const char theTrackedChanges[] = "Merging of docx files that already contain track changes is not supported.";
const char theSections[] =
    "Merging of docx files with multiple sections that have different headers or footers is not supported.";

// Documents the merge refuses by design, with the message that says why.
const std::map<std::string, std::string>& refusedDocuments() {
    static const std::map<std::string, std::string> documents = {
        // Tracked changes in the inputs, unless they are accepted.
        {"oxpt__002-DeletedNumberedParagraphs", theTrackedChanges},
        {"oxpt__004-InsertedNumberingProperties", theTrackedChanges},
        {"oxpt__005-InsertedNumberedParagraph", theTrackedChanges},
        {"oxpt__009-InsertedParagraph", theTrackedChanges},
        {"oxpt__010-InsertedRun", theTrackedChanges},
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
        {"oxpt__CZ002-Multi-Paragraphs-Mod", theTrackedChanges},
        {"oxpt__CZ003-Multi-Paragraphs-Mod", theTrackedChanges},
        {"oxpt__HC031-Complicated-Document", theTrackedChanges},
        {"oxpt__RP015-MoveFrom-MoveTo", theTrackedChanges},
        {"oxpt__RP027-Change-Section", theTrackedChanges},
        {"oxpt__RP050-Deleted-Footnote", theTrackedChanges},
        {"poi__58067", theTrackedChanges},
        {"poi__delins", theTrackedChanges},
        // Sections other than the last with headers or footers of their own.
        {"poi__stress010", theSections},
        {"sdk__complex2005_12rtm", theSections},
    };
    return documents;
}

std::vector<fs::path> documents() {
    std::vector<fs::path> found;
    for (const char* folder : {"docx", "large"}) {
        boost::system::error_code ec;
        for (fs::directory_iterator it(fs::path(dovetel_test::corpusFolder()) / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".docx")
                found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct FreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
typedef std::unique_ptr<xmlDoc, FreeDoc> Doc;

Doc parse(const std::string& xml) {
    return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "part.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_HUGE));
}

std::string serialise(xmlDoc* doc) {
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
    const std::string xml(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    xmlFree(bytes);
    return xml;
}

bool isW(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->ns->href, BAD_CAST theW) &&
           xmlStrEqual(node->name, BAD_CAST name);
}

std::string content(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    const std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// The w:t texts in document order, each paragraph ended by "|".
void collectText(const xmlNode* node, std::string& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isW(node, "t")) {
            out += content(node);
            continue;
        }
        collectText(node->children, out);
        if (isW(node, "p"))
            out += "|";
    }
}

std::string partText(const std::string& xml) {
    const Doc doc = parse(xml);
    std::string text;
    if (doc)
        collectText(xmlDocGetRootElement(doc.get()), text);
    return text;
}

bool isHeader(const std::string& name) { return name.compare(0, 12, "/word/header") == 0; }

// The text of the main document, then that of each header, in text order
// (the merge may number the header parts afresh).
std::vector<std::string> packageText(const Entries& entries) {
    std::vector<std::string> headers;
    for (const auto& entry : entries) {
        if (isHeader(entry.first) && entry.first.find("/_rels/") == std::string::npos)
            headers.push_back(partText(entry.second));
    }
    std::sort(headers.begin(), headers.end());
    const auto main = entries.find("/word/document.xml");
    headers.insert(headers.begin(), main == entries.end() ? std::string("<no main document>") : partText(main->second));
    return headers;
}

bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// The first word of at least three letters in the text: its offset and length.
bool findWordIn(const std::string& text, std::size_t& at, std::size_t& length) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && isWordByte(static_cast<unsigned char>(text[j])))
            ++j;
        if (j - i >= 3) {
            at = i;
            length = j - i;
            return true;
        }
        i = j + 1;
    }
    return false;
}

// The first w:t below node, in a run that is a direct child of a paragraph,
// holding a word of at least three letters; its offset and length.
xmlNode* findWord(xmlNode* node, std::size_t& at, std::size_t& length) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isW(node, "t") && isW(node->parent, "r") && isW(node->parent->parent, "p")) {
            if (findWordIn(content(node), at, length))
                return node;
            continue;
        }
        if (xmlNode* found = findWord(node->children, at, length))
            return found;
    }
    return nullptr;
}

// The word at that offset of the w:t replaced.
void replaceWordAt(xmlNode* t, std::size_t at, std::size_t length, const std::string& word) {
    std::string text = content(t);
    text.replace(at, length, word);
    xmlNodeSetContent(t, nullptr);
    xmlNodeAddContent(t, BAD_CAST text.c_str());
}

void replaceWord(xmlNode* node, const std::string& word) {
    std::size_t at = 0, length = 0;
    if (xmlNode* const t = findWord(node, at, length))
        replaceWordAt(t, at, length, word);
}

// The first w:t with a word of three letters or more in the result of a
// table of contents, nested fields' results included, and the word's offset
// and length; null when the body has none. Fields are followed through
// their field characters in document order.
xmlNode* findTocResultWord(xmlNode* body, std::size_t& at, std::size_t& length) {
    struct Open {
        std::string instruction;
        bool result;
    };
    std::vector<Open> open;
    std::vector<xmlNode*> pending{body};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        for (xmlNode* c = node ? node->last : nullptr; c; c = c->prev)
            if (c->type == XML_ELEMENT_NODE)
                pending.push_back(c);
        if (isW(node, "fldChar")) {
            xmlChar* type = xmlGetNsProp(node, BAD_CAST "fldCharType", BAD_CAST theW);
            const std::string kind = type ? reinterpret_cast<const char*>(type) : "";
            xmlFree(type);
            if (kind == "begin")
                open.push_back({std::string(), false});
            else if (kind == "separate" && !open.empty())
                open.back().result = true;
            else if (kind == "end" && !open.empty())
                open.pop_back();
        } else if (isW(node, "instrText") && !open.empty() && !open.back().result) {
            open.back().instruction += content(node);
        } else if (isW(node, "t") && !open.empty() && open.back().result) {
            const bool inToc = std::any_of(open.begin(), open.end(), [](const Open& field) {
                return field.result && field.instruction.find("TOC") == field.instruction.find_first_not_of(' ');
            });
            if (inToc && findWordIn(content(node), at, length))
                return node;
        }
    }
    return nullptr;
}

// Whether the subtree holds an element of the names.
bool holds(const xmlNode* node, const std::vector<const char*>& names) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        for (const char* name : names)
            if (isW(node, name))
                return true;
        if (holds(node->children, names))
            return true;
    }
    return false;
}

// Markup that a paragraph to edit must not hold: fields and their parts,
// section breaks, content controls, tracked changes.
const std::vector<const char*> theAvoided = {"fldChar", "fldSimple", "instrText", "sectPr", "sdt", "ins", "del",
                                              "moveFrom", "moveTo", "txbxContent", "hyperlink"};

// A block of the body that a leg may edit: a paragraph (or a table with
// such a paragraph in a cell) outside any field, with a word to change.
struct Block {
    xmlNode* node;
    bool editable;
    bool table;
};

std::vector<Block> blocksOf(xmlNode* body) {
    std::vector<Block> blocks;
    int depth = 0; // complex fields open at the block's start
    for (xmlNode* child = body ? body->children : nullptr; child; child = child->next) {
        // Markers between blocks (bookmarks, ranges) leave the merged body.
        if (!isW(child, "p") && !isW(child, "tbl") && !isW(child, "sdt") && !isW(child, "customXml"))
            continue;
        Block block{child, false, false};
        std::size_t at = 0, length = 0;
        if (depth == 0 && isW(child, "p") && !holds(child->children, theAvoided))
            block.editable = findWord(child->children, at, length) != nullptr;
        if (depth == 0 && isW(child, "tbl") && !holds(child->children, theAvoided)) {
            block.table = true;
            block.editable = findWord(child->children, at, length) != nullptr;
        }
        // Fields that open in one block and close in a later one.
        std::vector<xmlNode*> pending{child};
        while (!pending.empty()) {
            xmlNode* node = pending.back();
            pending.pop_back();
            for (xmlNode* c = node->last; c; c = c->prev)
                if (c->type == XML_ELEMENT_NODE)
                    pending.push_back(c);
            if (!isW(node, "fldChar"))
                continue;
            xmlChar* type = xmlGetNsProp(node, BAD_CAST "fldCharType", BAD_CAST theW);
            if (type && xmlStrEqual(type, BAD_CAST "begin"))
                ++depth;
            else if (type && xmlStrEqual(type, BAD_CAST "end") && depth > 0)
                --depth;
            xmlFree(type);
        }
        blocks.push_back(block);
    }
    return blocks;
}

xmlNode* bodyOf(xmlDoc* doc) {
    xmlNode* const root = doc ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next)
        if (isW(child, "body"))
            return child;
    return nullptr;
}

// The edits of the two legs, as positions among the body's blocks.
struct Plan {
    static const std::size_t none = static_cast<std::size_t>(-1);
    std::size_t leg1Word = none;  // leg 1 changes a word here and inserts a paragraph after it
    std::size_t leg2Word = none;  // leg 2 changes a word here
    std::size_t leg2Delete = none;
    std::size_t table = none;     // a table cell whose word one leg changes
    int tableLeg = 0;
    std::string header;           // the header part whose word leg 2 changes
};

bool near(std::size_t a, std::size_t b) { return a != Plan::none && b != Plan::none && (a > b ? a - b : b - a) < 2; }

// Changes of the two legs stay two blocks apart, so that they never meet
// as they would in any three-way merge.
Plan plan(const std::vector<Block>& blocks, const Entries& entries) {
    Plan p;
    std::vector<std::size_t> paragraphs;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].editable && !blocks[i].table)
            paragraphs.push_back(i);
    if (!paragraphs.empty())
        p.leg1Word = paragraphs.front();
    for (auto it = paragraphs.rbegin(); it != paragraphs.rend() && p.leg1Word != Plan::none; ++it) {
        if (*it >= p.leg1Word + 5) {
            p.leg2Word = *it;
            break;
        }
    }
    for (const std::size_t i : paragraphs) {
        if (p.leg2Word != Plan::none && i >= p.leg1Word + 3 && i + 2 <= p.leg2Word) {
            p.leg2Delete = i;
            break;
        }
    }
    for (std::size_t i = 0; i < blocks.size() && p.table == Plan::none; ++i) {
        if (!blocks[i].editable || !blocks[i].table)
            continue;
        // Leg 1's own blocks are its paragraph and the one it inserts.
        const bool leg1Near = near(i, p.leg1Word) || near(i, p.leg1Word + 1);
        const bool leg2Near = near(i, p.leg2Word) || near(i, p.leg2Delete);
        if (!leg2Near) {
            p.table = i;
            p.tableLeg = 1;
        } else if (!leg1Near) {
            p.table = i;
            p.tableLeg = 2;
        }
    }
    for (const auto& entry : entries) {
        if (!isHeader(entry.first) || entry.first.find("/_rels/") != std::string::npos)
            continue;
        const Doc doc = parse(entry.second);
        std::size_t at = 0, length = 0;
        if (doc && !holds(xmlDocGetRootElement(doc.get()), theAvoided) &&
            findWord(xmlDocGetRootElement(doc.get()), at, length)) {
            p.header = entry.first;
            break;
        }
    }
    return p;
}

// Applies the edits of leg 1, of leg 2 or of both to the entries.
void edit(Entries& entries, const Plan& p, bool leg1, bool leg2) {
    const Doc doc = parse(entries["/word/document.xml"]);
    const std::vector<Block> blocks = blocksOf(bodyOf(doc.get()));
    xmlNode* deleted = nullptr;
    if (leg1 && p.leg1Word != Plan::none) {
        xmlNode* const paragraph = blocks[p.leg1Word].node;
        replaceWord(paragraph->children, theLeg1Word);
        xmlNode* const inserted = xmlNewNode(paragraph->ns, BAD_CAST "p");
        xmlNode* const run = xmlNewChild(inserted, paragraph->ns, BAD_CAST "r", nullptr);
        xmlNewTextChild(run, paragraph->ns, BAD_CAST "t", BAD_CAST theLeg1Paragraph);
        xmlAddNextSibling(paragraph, inserted);
    }
    // Leg 1 also edits inside a table of contents' result, which merges
    // apart from the text.
    std::size_t at = 0, length = 0;
    if (leg1 && p.leg1Word != Plan::none) {
        if (xmlNode* const toc = findTocResultWord(bodyOf(doc.get()), at, length))
            replaceWordAt(toc, at, length, theTocWord);
    }
    if (leg2 && p.leg2Word != Plan::none)
        replaceWord(blocks[p.leg2Word].node->children, theLeg2Word);
    if (leg2 && p.leg2Delete != Plan::none)
        deleted = blocks[p.leg2Delete].node;
    if (p.table != Plan::none && ((p.tableLeg == 1 && leg1) || (p.tableLeg == 2 && leg2)))
        replaceWord(blocks[p.table].node->children, theTableWord);
    if (deleted) {
        xmlUnlinkNode(deleted);
        xmlFreeNode(deleted);
    }
    entries["/word/document.xml"] = serialise(doc.get());
    if (leg2 && !p.header.empty()) {
        const Doc header = parse(entries[p.header]);
        replaceWord(xmlDocGetRootElement(header.get()), theHeaderWord);
        entries[p.header] = serialise(header.get());
    }
}

// A block's markup without the revision-session ids, which the merge drops.
std::string blockMarkup(xmlNode* block) {
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, block->doc, block, 0, 0);
    const std::string markup(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                             static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    std::string out;
    out.reserve(markup.size());
    for (std::size_t i = 0; i < markup.size();) {
        if (markup.compare(i, 7, " w:rsid") == 0) {
            const std::size_t open = markup.find('"', i);
            const std::size_t close = open == std::string::npos ? open : markup.find('"', open + 1);
            if (close != std::string::npos) {
                i = close + 1;
                continue;
            }
        }
        out += markup[i++];
    }
    return out;
}

// The text of a block, which the merge keeps whatever runs it joins (and
// hyperlinks it writes as fields).
void blockWords(const xmlNode* node, std::string& text) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isW(node, "t"))
            text += content(node);
        else
            blockWords(node->children, text);
    }
}

struct BodyBlock {
    std::string markup, words;
};

std::vector<BodyBlock> bodyBlocks(xmlDoc* doc) {
    std::vector<BodyBlock> blocks;
    xmlNode* const body = bodyOf(doc);
    for (xmlNode* child = body ? body->children : nullptr; child; child = child->next) {
        if (!isW(child, "p") && !isW(child, "tbl") && !isW(child, "sdt") && !isW(child, "customXml"))
            continue;
        BodyBlock block;
        block.markup = blockMarkup(child);
        blockWords(child->children, block.words);
        blocks.push_back(block);
    }
    return blocks;
}

// Whatever the merge keeps, every block that neither leg touched (the same
// markup once in the base and in each leg) comes out once, in the base's
// order. A block is found in the result by its text, which must then be
// its own in all three versions. Empty when it holds; else what went wrong.
std::string untouchedBlocksFault(const std::string& base, const std::string& leg1, const std::string& leg2,
                                 const std::string& result) {
    const Doc docs[4] = {parse(base), parse(leg1), parse(leg2), parse(result)};
    std::vector<BodyBlock> blocks[4];
    for (int v = 0; v < 4; ++v)
        blocks[v] = bodyBlocks(docs[v].get());
    std::map<std::string, int> markups[3], words;
    for (int v = 0; v < 3; ++v) {
        for (const BodyBlock& block : blocks[v]) {
            ++markups[v][block.markup];
            ++words[block.words];
        }
    }
    std::map<std::string, std::vector<std::size_t>> found; // words to places in the result
    for (std::size_t i = 0; i < blocks[3].size(); ++i)
        found[blocks[3][i].words].push_back(i);
    std::string fault;
    long long last = -1;
    for (const BodyBlock& block : blocks[0]) {
        const bool untouched = markups[0][block.markup] == 1 && markups[1][block.markup] == 1 &&
                               markups[2][block.markup] == 1;
        // Words of this block alone, in each version once.
        if (!untouched || block.words.empty() || words[block.words] != 3)
            continue;
        const std::vector<std::size_t>& at = found[block.words];
        const std::string words = block.words.substr(0, 60);
        if (at.size() != 1) {
            fault += "an untouched block " + std::to_string(at.size()) + " times: " + words + "\n";
            continue;
        }
        if (static_cast<long long>(at.front()) < last)
            fault += "an untouched block out of the base's order: " + words + "\n";
        last = static_cast<long long>(at.front());
    }
    return fault;
}

// Where two texts part, with some context.
std::string difference(const std::string& expected, const std::string& actual) {
    const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t from = static_cast<std::size_t>(at.first - expected.begin());
    const std::size_t start = from < 60 ? 0 : from - 60;
    return "the texts differ from byte " + std::to_string(from) + "; expected ..." + expected.substr(start, 160) +
           "... got ..." + actual.substr(start, 160) + "...";
}

class DocxCorpusMergeTest : public dovetel_test::ProgramTest {
protected:
    RunResult merge(const std::string& base, const std::string& leg1, const std::string& leg2,
                    const std::string& result, const std::string& options = "") {
        fs::remove_all(dir / "logs");
        return run("-m -b '" + base + "' -1 '" + leg1 + "' -2 '" + leg2 + "' -r '" + result +
                   "' --memory.profiling 1" + options);
    }
};

TEST_F(DocxCorpusMergeTest, EveryDocumentMergesWithScriptedLegs) {
    const std::vector<fs::path> corpus = documents();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus documents in " << dovetel_test::corpusFolder() << "/docx";
    std::vector<std::string> results; // merged, and holding leg 1's word
    for (const fs::path& input : corpus) {
        const std::string name = input.stem().string();
        SCOPED_TRACE(name);
        const Entries base = dovetel_test::readPackage(input);
        if (base.find("/word/document.xml") == base.end()) {
            ADD_FAILURE() << "no main document";
            continue;
        }
        const Doc baseDoc = parse(base.at("/word/document.xml"));
        const Plan p = plan(blocksOf(bodyOf(baseDoc.get())), base);
        Entries leg1 = base, leg2 = base, both = base;
        edit(leg1, p, true, false);
        edit(leg2, p, false, true);
        edit(both, p, true, true);
        dovetel_test::writePackage(leg1, dir / (name + "-1.docx"));
        dovetel_test::writePackage(leg2, dir / (name + "-2.docx"));

        const std::string result = name + "-merged.docx";
        const RunResult r = merge(input.string(), name + "-1.docx", name + "-2.docx", result);
        const auto refusal = refusedDocuments().find(name);
        if (refusal != refusedDocuments().end()) {
            EXPECT_EQ(2, r.status) << r.log;
            EXPECT_NE(std::string::npos, r.log.find(refusal->second)) << r.log;
            EXPECT_FALSE(fs::exists(dir / result));
            if (refusal->second == theTrackedChanges) {
                // With the inputs' changes accepted the edits of both legs merge.
                const RunResult accepted = merge(input.string(), name + "-1.docx", name + "-2.docx", result,
                                                 " --docx.merge.autoAcceptTrackChanges 1");
                const bool sections = name == "oxpt__HC031-Complicated-Document";
                // Accepting removes every paragraph between the legs' edits,
                // which then meet: a conflict.
                const bool meet = name == "oxpt__002-DeletedNumberedParagraphs";
                EXPECT_EQ(sections ? 2 : meet ? 1 : 0, accepted.status) << accepted.log.substr(0, 4000);
                if (sections) {
                    EXPECT_NE(std::string::npos, accepted.log.find(theSections)) << accepted.log;
                }
                if (accepted.status == 0 || (meet && accepted.status == 1)) {
                    const std::string text = packageText(dovetel_test::readPackage(dir / result)).front();
                    for (const char* word : {theLeg1Word, theLeg1Paragraph, theLeg2Word}) {
                        const bool made = word == theLeg2Word ? p.leg2Word != Plan::none : p.leg1Word != Plan::none;
                        EXPECT_EQ(made, text.find(word) != std::string::npos) << word << " in " << text;
                    }
                    if (p.leg1Word != Plan::none)
                        results.push_back(result);
                }
            }
            fs::remove(dir / (name + "-1.docx"));
            fs::remove(dir / (name + "-2.docx"));
            continue;
        }
        fs::remove(dir / (name + "-1.docx"));
        fs::remove(dir / (name + "-2.docx"));
        EXPECT_EQ(0, r.status) << r.log.substr(0, 4000);
        if (r.status != 0)
            continue;
        const std::vector<std::string> expected = packageText(both);
        const Entries merged = dovetel_test::readPackage(dir / result);
        const std::vector<std::string> actual = packageText(merged);
        if (merged.count("/word/document.xml")) {
            EXPECT_EQ("", untouchedBlocksFault(base.at("/word/document.xml"), leg1.at("/word/document.xml"),
                                               leg2.at("/word/document.xml"), merged.at("/word/document.xml")));
        }
        EXPECT_EQ(expected.size(), actual.size());
        for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
            if (expected[i] != actual[i])
                ADD_FAILURE() << (i == 0 ? "main document: " : "header: ") << difference(expected[i], actual[i]);
        }
        if (p.leg1Word != Plan::none)
            results.push_back(result);
        else
            fs::remove(dir / result);
    }

    // One start of the word processor opens every result.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, results, "txt:Text")) << readFile(dir / "office.log");
    for (const std::string& result : results) {
        const fs::path opened = dir / "opened" / (fs::path(result).stem().string() + ".txt");
        EXPECT_TRUE(fs::exists(opened)) << result << "\n" << readFile(dir / "office.log");
        // A word in a frame is not in the text export; the paragraph is.
        if (fs::exists(opened)) {
            const std::string text = readFile(opened);
            EXPECT_TRUE(text.find(theLeg1Word) != std::string::npos ||
                        text.find(theLeg1Paragraph) != std::string::npos)
                << result;
        }
    }
}

// The check itself: a block neither leg touched, doubled, lost or moved
// out of order in a result, is found; changed blocks are not looked at.
TEST(UntouchedBlocks, DoubledLostAndMovedBlocksAreFound) {
    const auto document = [](const std::vector<std::string>& texts) {
        std::string body;
        for (const std::string& text : texts)
            body += "<w:p w:rsidR=\"00A1\"><w:r><w:t>" + text + "</w:t></w:r></w:p>";
        return std::string("<w:document xmlns:w=\"") + theW + "\"><w:body>" + body + "</w:body></w:document>";
    };
    const std::string base = document({"one", "two", "three", "four"});
    const std::string leg1 = document({"one", "two", "three changed", "four"});
    const std::string leg2 = document({"one", "two", "three", "four"});
    struct Row {
        std::vector<std::string> result;
        bool holds;
    } rows[] = {
        {{"one", "two", "three changed", "four"}, true},
        {{"one", "two", "four"}, true},
        {{"one", "two", "two", "three changed", "four"}, false},
        {{"one", "three changed", "four"}, false},
        {{"two", "one", "three changed", "four"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result.size());
        EXPECT_EQ(row.holds, untouchedBlocksFault(base, leg1, leg2, document(row.result)).empty());
    }
}

// The corpus's own three-way sets, each pair of edited versions merged as
// two legs of their base, with and without tracked changes: whatever the
// conflicts, the blocks neither leg touched come out once and in order.
TEST_F(DocxCorpusMergeTest, ThreeWaySetsKeepTheUntouchedBlocks) {
    const fs::path folder = fs::path(DOVETEL_CORPUS_DIR) / "docx";
    const struct {
        const char* base;
        std::vector<const char*> edited;
    } sets[] = {
        {"oxpt__RC001-Before", {"oxpt__RC001-After1", "oxpt__RC001-After2"}},
        {"oxpt__RC004-Before", {"oxpt__RC004-After1", "oxpt__RC004-After2"}},
        {"oxpt__WC018-Field-Simple-Before", {"oxpt__WC018-Field-Simple-After-1", "oxpt__WC018-Field-Simple-After-2"}},
        {"oxpt__WC019-Hyperlink-Before", {"oxpt__WC019-Hyperlink-After-1", "oxpt__WC019-Hyperlink-After-2"}},
        {"oxpt__WC020-FootNote-Before", {"oxpt__WC020-FootNote-After-1", "oxpt__WC020-FootNote-After-2"}},
        {"oxpt__WC033-Merged-Cells-Before", {"oxpt__WC033-Merged-Cells-After1", "oxpt__WC033-Merged-Cells-After2"}},
        {"oxpt__WC034-Footnotes-Before",
         {"oxpt__WC034-Footnotes-After1", "oxpt__WC034-Footnotes-After2", "oxpt__WC034-Footnotes-After3"}},
    };
    if (!fs::exists(folder / (std::string(sets[0].base) + ".docx")))
        GTEST_SKIP() << "no corpus three-way sets in " << folder;
    const auto mainPart = [](const fs::path& path) {
        const Entries entries = dovetel_test::readPackage(path);
        const auto found = entries.find("/word/document.xml");
        return found == entries.end() ? std::string() : found->second;
    };
    for (const auto& set : sets) {
        const fs::path base = folder / (std::string(set.base) + ".docx");
        for (std::size_t i = 0; i < set.edited.size(); ++i) {
            for (std::size_t j = i + 1; j < set.edited.size(); ++j) {
                const fs::path leg1 = folder / (std::string(set.edited[i]) + ".docx");
                const fs::path leg2 = folder / (std::string(set.edited[j]) + ".docx");
                for (const char* options : {"", " --docx.merge.trackChanges 1"}) {
                    SCOPED_TRACE(leg1.stem().string() + " and " + leg2.stem().string() + options);
                    const RunResult r = merge(base.string(), leg1.string(), leg2.string(), "set.docx", options);
                    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.log.substr(0, 4000);
                    EXPECT_EQ("", untouchedBlocksFault(mainPart(base), mainPart(leg1), mainPart(leg2),
                                                       mainPart(dir / "set.docx")));
                    fs::remove(dir / "set.docx");
                }
            }
        }
    }
}

} // namespace docx_corpus_merge_test
