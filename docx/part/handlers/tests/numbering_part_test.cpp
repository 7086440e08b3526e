// The numbering part: every list expanded into a self-contained definition,
// the definitions merged as a set, renumbered from the offset, remapped per
// input and written back with the picture bullets their levels use.

#include "docx/part/handlers/numbering_part.h"

#include "core/error/qverror.h"
#include "core/logger/tests/log_capture.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "docx/part/handlers/tests/handler_test_support.h"

#include <boost/make_shared.hpp>

#include <map>
#include <mutex>

namespace numbering_part_test {

using docx::NumberingId;
using docx::NumberingPart;

// A level with a start value and a text.
std::string level(int ilvl, const std::string& text, const std::string& extra = "") {
    // Each level carries a w:tplc, so the expansion test can check that it is removed. The start
    // is fixed at 1, which makes an override such as 5 visible. `extra` follows lvlText as raw
    // markup.
    return "<w:lvl w:ilvl='" + std::to_string(ilvl) + "' w:tplc='04090001'><w:start w:val='1'/>" +
           "<w:numFmt w:val='bullet'/><w:lvlText w:val='" + text + "'/>" + extra + "</w:lvl>";
}

// nsid and tmpl are derived from the id: definition 0 has 1000 and 2000, definition 3 has 1003 and
// 2003. Two definitions with equal levels therefore still differ in these values, and they can
// match as one list only once both are left out.
std::string abstractNum(int id, const std::string& levels) {
    return "<w:abstractNum w:abstractNumId='" + std::to_string(id) + "'><w:nsid w:val='" + std::to_string(1000 + id) +
           "'/><w:multiLevelType w:val='hybridMultilevel'/><w:tmpl w:val='" + std::to_string(2000 + id) + "'/>" +
           levels + "</w:abstractNum>";
}

// `children` takes the overrides or levels of the list's own, placed after the reference to the
// abstract definition.
std::string num(int id, int abstractId, const std::string& children = "") {
    return "<w:num w:numId='" + std::to_string(id) + "'><w:abstractNumId w:val='" + std::to_string(abstractId) +
           "'/>" + children + "</w:num>";
}

// The handlers the merge made, by source.
struct Handlers {
    // Guards bySource while handlers are being made, in case that happens on several threads. The
    // tests read the map after the merge has returned and take no lock.
    std::mutex mutex;
    // The key is the number of the input: 1 for the base, 2 for leg 1, 3 for leg 2. The shared
    // pointers keep the handlers alive after the merge, so their remap index can still be read.
    std::map<int, boost::shared_ptr<NumberingPart>> bySource;
};

// The options are command-line arguments of the word-processing options.
ooxmltest::PartMerge mergeNumbering(const std::string (&children)[3], Handlers* handlers = nullptr,
                                    const std::vector<std::string>& options = {}) {
    // One context is made before the merge and shared by its handlers, so the inputs are numbered
    // with the same options, such as the id offset.
    const docx::DocxDocumentContextSPtr context = docxtest::docxContext(options);
    const std::string texts[3] = {docxtest::wordPart("numbering", children[0]),
                                  docxtest::wordPart("numbering", children[1]),
                                  docxtest::wordPart("numbering", children[2])};
    return docxtest::mergeWith<NumberingPart>(
        "/word/numbering.xml", NumberingPart::theContentType->value(), texts,
        [handlers, context](const orvek::DocumentSPtr& d) {
            const auto made = boost::make_shared<NumberingPart>(d, context);
            // Recording is optional; without `handlers` the new handler is just passed on to the
            // merge.
            if (handlers) {
                std::lock_guard<std::mutex> lock(handlers->mutex);
                handlers->bySource[static_cast<int>(made->source().value())] = made;
            }
            return made;
        });
}

// A missing attribute and an empty one both come back as an empty string.
std::string wValue(xmlNode* node, const char* name) {
    const xmlChar* value = xml::XmlElement::getAttributeValue(node, xml::NamespaceName("w"), xml::AttributeName(name));
    return value ? reinterpret_cast<const char*>(value) : "";
}

// Looks at direct children and compares the local name alone, whatever the prefix. A null parent
// gives null, so the result of one call can be passed to the next.
xmlNode* child(xmlNode* parent, const char* name) {
    for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name))
            return node;
    return nullptr;
}

// The written part in short: "abstractNum=id:text of each level" (with
// "@bullet" for a picture bullet), "num=id>abstractNumId", and
// "numPicBullet=id:r:id of its image".
std::string outline(const std::string& text) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    std::string found;
    // Text that can't be parsed leaves `node` null and the outline empty.
    for (xmlNode* node = doc ? xmlDocGetRootElement(doc.get())->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        std::string line = name;
        if (name == "abstractNum") {
            line += "=" + wValue(node, "abstractNumId") + ":";
            // The loop runs over the definition's children, not just its levels. One without
            // lvlText, such as multiLevelType, adds nothing to the line.
            for (xmlNode* lvl = node->children; lvl; lvl = lvl->next) {
                line += wValue(child(lvl, "lvlText"), "val");
                // The bullet's id follows the text directly, so level text A with picture bullet 0
                // reads "A@0".
                if (xmlNode* bullet = child(lvl, "lvlPicBulletId"))
                    line += "@" + wValue(bullet, "val");
            }
        } else if (name == "num") {
            line += "=" + wValue(node, "numId") + ">" + wValue(child(node, "abstractNumId"), "val");
        } else if (name == "numPicBullet") {
            xmlNode* image = xmlDocGetRootElement(doc.get());
            // Walks the bullet's own subtree, since the image lies several elements deep inside
            // w:pict. It ends with null when there is no image, and the id is then left empty.
            for (image = node; image && !xmlStrEqual(image->name, BAD_CAST "imagedata");)
                image = xml::XmlElement::nextDocElement(image, node);
            // xmlGetProp matches the name without regard to the namespace, so "id" finds the r:id
            // attribute. It returns a copy, which has to be released with xmlFree below.
            xmlChar* id = image ? xmlGetProp(image, BAD_CAST "id") : nullptr;
            line += "=" + wValue(node, "numPicBulletId") + ":" + (id ? reinterpret_cast<const char*>(id) : "");
            xmlFree(id);
        }
        found += (found.empty() ? "" : " ") + line;
    }
    return found;
}

// Ids don't identify a list across inputs: list A has numId 1 in the base and in leg 2 but 4 in
// leg 1, while numId 2 means B in leg 1 and C in leg 2. The merge must match lists by content and
// tell each input where its own ids went.
TEST(NumberingPartTest, ListsAddedByBothLegsAreRenumberedFromTheOffset) {
    const std::string common = abstractNum(0, level(0, "A")) + num(1, 0);
    // Leg 2 gives its list the ids leg 1 gave another list.
    // Leg 1 keeps the common list under other ids; leg 2 gives its new list
    // the ids leg 1 gave another list.
    const std::string children[3] = {common,
                                     abstractNum(3, level(0, "A")) + num(4, 3) + abstractNum(5, level(0, "B")) +
                                         num(2, 5),
                                     common + abstractNum(5, level(0, "C")) + num(2, 5)};
    for (const char* offset : {"0", "100"}) {
        SCOPED_TRACE(offset);
        // A new record per offset, so no handler of the previous pass is left in the map.
        Handlers handlers;
        const ooxmltest::PartMerge merge =
            mergeNumbering(children, &handlers, {std::string("--docx.debug.numberingIdOffset=") + offset});
        ASSERT_EQ(qv::ok, merge.code) << merge.report;
        // Numbering begins one above the offset: the lists A, B and C get 1, 2, 3 with offset 0
        // and 101, 102, 103 with offset 100.
        const int first = std::stoi(offset) + 1;
        const std::string a = std::to_string(first), b = std::to_string(first + 1), c = std::to_string(first + 2);
        // Each merged definition is written with one w:num of the same number, and the abstract
        // definitions come before the w:num elements.
        EXPECT_EQ("abstractNum=" + a + ":A abstractNum=" + b + ":B abstractNum=" + c + ":C num=" + a + ">" + a +
                      " num=" + b + ">" + b + " num=" + c + ">" + c,
                  outline(merge.text));
        ASSERT_EQ(3u, handlers.bySource.size());
        // Each input's ids lead to the written definition of its own list.
        const std::string expected[3] = {"A", "B", "C"};
        for (int source = 1; source <= 3; ++source) {
            const NumberingPart::RemapIndex& remap = handlers.bySource[source]->remapIndex();
            // The base has one list and each leg two, so the index has an entry for each w:num of
            // its input.
            ASSERT_EQ(source == 1 ? 1u : 2u, remap.size()) << source;
            // The index is keyed by the old numId, not by the abstract id. A is found under 4 in
            // leg 1 and under 1 elsewhere, and leads to the first new id in each case.
            EXPECT_EQ(first, remap.at(NumberingId(source == 2 ? 4 : 1)).value());
            if (source > 1) {
                // The same old id 2 leads to different lists. With offset 100, leg 1 gets 102 for
                // B and leg 2 gets 103 for C.
                EXPECT_EQ(first + source - 1, remap.at(NumberingId(2)).value()) << expected[source - 1];
            }
        }
    }
}

// Each expanded definition under the root after initWithXml, as its
// children: "lvl<ilvl>(<start>,<text>)" or the local name; definitions
// are separated by " | ".
std::string expanded(const xml::XmlDocSPtr& doc) {
    std::string found;
    // After expansion the root holds one element per list that was kept; the abstract definitions
    // have been worked into them.
    for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        std::string line;
        for (xmlNode* part = node->children; part; part = part->next) {
            if (part->type != XML_ELEMENT_NODE)
                continue;
            std::string item = reinterpret_cast<const char*>(part->name);
            // Levels show the values that overrides can change; other children show their name
            // alone, which is enough to check presence and order.
            if (item == "lvl")
                item += wValue(part, "ilvl") + "(" + wValue(child(part, "start"), "val") + "," +
                        wValue(child(part, "lvlText"), "val") + ")";
            line += (line.empty() ? "" : " ") + item;
        }
        // A definition without children and a root without definitions both read as an empty
        // string when nothing else is there.
        found += (found.empty() ? "" : " | ") + line;
    }
    return found;
}

// Every row runs initWithXml alone, without a merge. The child order in the expected text matters,
// because it shows which parts were there already and which were copied in or added later.
TEST(NumberingPartTest, EachListIsExpandedIntoASelfContainedDefinition) {
    // The abstract definition most rows start from: level 0 with text A and level 1 with text B,
    // both starting at 1.
    const std::string twoLevels = abstractNum(0, level(0, "A") + level(1, "B"));
    struct Row {
        const char* name;
        std::string children;
        const char* expanded;
    };
    // A list keeps what it holds and gets the rest copied in behind it: its own level 1 stands
    // first, then multiLevelType and level 0. An overriding level is appended instead, so
    // replacing level 0 gives lvl1 and then lvl0. Where three lists share a definition, the start
    // of 5 set by the first and the text X set by the second must not show in the third, so each
    // has to work on its own copy.
    const Row rows[] = {
        {"the abstract definition is copied in without nsid and tmpl", twoLevels + num(1, 0),
         "multiLevelType lvl0(1,A) lvl1(1,B)"},
        {"a start override changes the level's start",
         twoLevels + num(1, 0, "<w:lvlOverride w:ilvl='1'><w:startOverride w:val='5'/></w:lvlOverride>"),
         "multiLevelType lvl0(1,A) lvl1(5,B)"},
        {"an overriding level replaces the abstract one and comes last",
         twoLevels + num(1, 0, "<w:lvlOverride w:ilvl='0'>" + level(0, "X") + "</w:lvlOverride>"),
         "multiLevelType lvl1(1,B) lvl0(1,X)"},
        {"a level the w:num defines itself is not copied",
         twoLevels + num(1, 0, "<w:lvl w:ilvl='1'><w:start w:val='3'/><w:lvlText w:val='Own'/></w:lvl>"),
         "lvl1(3,Own) multiLevelType lvl0(1,A)"},
        {"nsid and tmpl are left out in any letter case",
         "<w:abstractNum w:abstractNumId='0'><w:NSID w:val='1'/><w:Tmpl w:val='2'/>" + level(0, "A") +
             "</w:abstractNum>" + num(1, 0),
         "lvl0(1,A)"},
        {"a w:num without abstractNumId is taken as it is", "<w:num w:numId='4'><w:extra/></w:num>", "extra"},
        {"a later abstractNum of one id replaces the earlier one",
         twoLevels + abstractNum(0, level(0, "New")) + num(1, 0), "multiLevelType lvl0(1,New)"},
        {"a later w:num of one id replaces the earlier one", twoLevels + num(1, 0) + "<w:num w:numId='1'/>", ""},
        {"lists are ordered by their old ids", twoLevels + num(7, 0) + "<w:num w:numId='3'><w:a/></w:num>",
         "a | multiLevelType lvl0(1,A) lvl1(1,B)"},
        {"lists sharing an abstract definition each get all of it",
         twoLevels + num(1, 0, "<w:lvlOverride w:ilvl='1'><w:startOverride w:val='5'/></w:lvlOverride>") +
             num(2, 0, "<w:lvlOverride w:ilvl='0'>" + level(0, "X") + "</w:lvlOverride>") + num(3, 0),
         "multiLevelType lvl0(1,A) lvl1(5,B) | multiLevelType lvl1(1,B) lvl0(1,X) | multiLevelType lvl0(1,A) lvl1(1,B)"},
        {"a list left out after sharing its definition leaves the others whole",
         twoLevels + num(1, 0) + num(2, 0, "<w:lvlOverride w:ilvl='4'><w:startOverride w:val='2'/></w:lvlOverride>"),
         "multiLevelType lvl0(1,A) lvl1(1,B)"},
        {"a list naming a missing abstract definition is left out", twoLevels + num(1, 9) + num(2, 0),
         "multiLevelType lvl0(1,A) lvl1(1,B)"},
        {"a list overriding a missing level is left out",
         twoLevels + num(1, 0, "<w:lvlOverride w:ilvl='4'><w:startOverride w:val='2'/></w:lvlOverride>"), ""},
        {"a list overriding with an unknown child is left out",
         twoLevels + num(1, 0, "<w:lvlOverride w:ilvl='0'><w:foo/></w:lvlOverride>"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xml::XmlDocSPtr doc = ooxmltest::parse(docxtest::wordPart("numbering", row.children));
        const auto handler = boost::make_shared<NumberingPart>(ooxmltest::makeDocument(), docxtest::docxContext({}));
        // initWithXml rewrites `doc` in place, and the checks below read the same document. A list
        // that can't be expanded is dropped and the call still returns ok.
        ASSERT_EQ(qv::ok, handler->initWithXml(doc)) << ooxmltest::takeMessages();
        EXPECT_EQ(row.expanded, expanded(doc));
        std::string written;
        ASSERT_EQ(qv::ok, xml::XmlDoc::dump(doc, xml::XmlDoc::compact, written));
        // The levels built by level() carry a tplc, so finding none shows that expansion removed
        // it.
        EXPECT_EQ(std::string::npos, written.find("tplc")) << written;
        // The old number must not be part of the definition, or equal lists with different numbers
        // would not match. The search is case sensitive, so it looks for numId and would not hit
        // abstractNumId.
        EXPECT_EQ(std::string::npos, written.find("numId")) << written;
    }
}

// A dropped list leaves no trace in the return code, so the log is the place where the loss can be
// seen. These rows check that it is reported there.
TEST(NumberingPartTest, AListThatCannotBeExpandedIsLoggedAtError) {
    struct Row {
        const char* name;
        std::string children;
        const char* logged;
    };
    const Row rows[] = {
        {"missing abstract definition", num(1, 9), "Error: num node referenced abstractNum that does not exist"},
        {"unknown override child", abstractNum(0, level(0, "A")) + num(1, 0, "<w:lvlOverride w:ilvl='0'><w:foo/>"
                                                                              "</w:lvlOverride>"),
         "lvlOveride with unknown child: lvlOverChild->name = foo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture has to exist before initWithXml runs, because the messages are logged during
        // that call.
        lgrtest::LogCapture capture;
        const xml::XmlDocSPtr doc = ooxmltest::parse(docxtest::wordPart("numbering", row.children));
        const auto handler = boost::make_shared<NumberingPart>(ooxmltest::makeDocument(), docxtest::docxContext({}));
        ASSERT_EQ(qv::ok, handler->initWithXml(doc)) << ooxmltest::takeMessages();
        const std::string logged = capture.text();
        // The code line and the message are searched as one string, so they must follow each other
        // directly. The same message under another code would not pass.
        EXPECT_NE(std::string::npos, logged.find(std::string("Error: invalidDataFormat (403)\n") + row.logged))
            << logged;
    }
}

// These inputs lack an attribute the expansion depends on, or hold an id that can't be read as a
// number. Unlike a reference to something missing, which drops one list, they make the whole call
// fail.
TEST(NumberingPartTest, BrokenDefinitionsFailTheExplanation) {
    struct Row {
        const char* name;
        std::string children;
        qv::ECode code;
        const char* message;
    };
    // The first row fails although no list refers to the definition, so ids are checked for unused
    // definitions too. In the last row the id "x1" is present but no number, which gives
    // invalidDataFormat instead of null.
    const Row rows[] = {
        {"abstractNum without id", "<w:abstractNum/>", qv::null, "abstractNum with no abstractNumId"},
        {"abstractNumId without val", "<w:num w:numId='1'><w:abstractNumId/></w:num>", qv::null,
         "Error: num node has abstractNumId but no val"},
        {"level without ilvl", abstractNum(0, "<w:lvl/>") + num(1, 0), qv::null, "lvl with no ilvl"},
        {"override without ilvl", abstractNum(0, level(0, "A")) + num(1, 0, "<w:lvlOverride/>"), qv::null,
         "lvlOverride with no ilvl"},
        {"start override without val",
         abstractNum(0, level(0, "A")) + num(1, 0, "<w:lvlOverride w:ilvl='0'><w:startOverride/></w:lvlOverride>"),
         qv::null, "startOverride with no val"},
        {"a numId that is no number", "<w:num w:numId='x1'/>", qv::invalidDataFormat,
         "numbering id is not a decimal integer: numId = x1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xml::XmlDocSPtr doc = ooxmltest::parse(docxtest::wordPart("numbering", row.children));
        const auto handler = boost::make_shared<NumberingPart>(ooxmltest::makeDocument(), docxtest::docxContext({}));
        // The code alone would not tell the rows apart, as most give null; the message checked
        // next shows which attribute was missed.
        EXPECT_EQ(row.code, handler->initWithXml(doc));
        EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find(row.message));
    }
}

// A list with picture bullets keeps them: the bullets its levels use are
// written first, numbered afresh, each level naming its own picture.
TEST(NumberingPartTest, PictureBulletsSurviveWithTheirImages) {
    // Bullets made here differ in their id and in the relationship id of their image. The shape id
    // is the same in all of them, so it can't be used to tell two bullets apart.
    const auto bullet = [](int id, const std::string& rid) {
        return "<w:numPicBullet w:numPicBulletId='" + std::to_string(id) +
               "'><w:pict><v:shape id='_x0000_i1025' style='width:9pt;height:9pt'><v:imagedata r:id='" + rid +
               "' o:title=''/></v:shape></w:pict></w:numPicBullet>";
    };
    const std::string picture = "<w:lvlPicBulletId w:val='0'/>";
    const std::string base = bullet(0, "rId7") + abstractNum(0, level(0, "A", picture)) + num(1, 0);
    // Both legs add a list under abstract id 1 and numId 2, B without a picture and C with one.
    // Leg 2 also places its bullet 1 in front of bullet 0, so the input order differs from the
    // expected output order.
    const std::string children[3] = {
        base, base + abstractNum(1, level(0, "B")) + num(2, 1),
        // Leg 2's new picture list has a bullet of its own under id 1.
        bullet(1, "rId8") + base + abstractNum(1, level(0, "C", "<w:lvlPicBulletId w:val='1'/>")) + num(2, 1)};
    const ooxmltest::PartMerge merge = mergeNumbering(children);
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    // Bullets are numbered from 0 and lists from 1. A still leads to rId7 through bullet 0 and C
    // to rId8 through bullet 1, while B has no bullet. A level whose reference was not adjusted
    // along with its bullet would show the wrong picture.
    EXPECT_EQ("numPicBullet=0:rId7 numPicBullet=1:rId8 abstractNum=1:A@0 abstractNum=2:B abstractNum=3:C@1 num=1>1 "
              "num=2>2 num=3>3",
              outline(merge.text));
}

} // namespace numbering_part_test
