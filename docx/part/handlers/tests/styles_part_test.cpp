// Styles merged style by style: conflicting styles settled by the newest
// input, other conflicts refused, list references following the numbering.

#include "docx/part/handlers/styles_part.h"

#include "core/xml/xml_element.h"
#include "docx/part/handlers/numbering_part.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "docx/part/handlers/tests/handler_test_support.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include <map>
#include <mutex>

namespace styles_part_test {

using docx::StylesPart;

// Runs three versions of a styles part through StylesPart and checks the merged XML or the error
// code. In every array of three the order is base, leg 1, leg 2. The string builders make the
// children of the root, mergeStyles wraps them as whole parts and merges them, and styleFonts cuts
// the result down to one line that also shows the order of the styles. Unless a test passes
// another agency, newestLeg2 decides which input counts as the newest. The last test merges a
// numbering part first, because the styles handlers need the finished numbering handlers.
std::string style(const std::string& id, const std::string& font) {
    return "<w:style w:type='paragraph' w:styleId='" + id + "' w:customStyle='1'><w:name w:val='" + id +
           "'/><w:rsid w:val='00AB12CD'/><w:rPr w:rsidR='00112233'><w:rFonts w:ascii='" + font + "'/></w:rPr></w:style>";
}

// The size is the one value that varies, so two versions of the defaults differ in a single
// attribute.
std::string docDefaults(const std::string& size) {
    return "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val='" + size + "'/></w:rPr></w:rPrDefault></w:docDefaults>";
}

// The count is written as given and not derived from the exceptions: one test passes 5 with two
// exceptions. That lets a test change the attribute and the exceptions independently.
std::string latent(const std::string& count, const std::string& exceptions) {
    return "<w:latentStyles w:defLockedState='0' w:count='" + count + "'>" + exceptions + "</w:latentStyles>";
}

// The tests keep the name the same across the inputs and vary only the priority, so each exception
// has a counterpart in the other inputs.
std::string lsd(const std::string& name, const std::string& priority) {
    return "<w:lsdException w:name='" + name + "' w:uiPriority='" + priority + "'/>";
}

// Leg 2 saved last.
orvek::TimeMergeAgencySPtr newestLeg2() {
    const auto agency = boost::make_shared<orvek::TimeMergeAgency>();
    // Base is at 00:00, leg 1 at 01:00 and leg 2 at 02:00. The times all differ, so there is no
    // tie to settle.
    const boost::posix_time::ptime day(boost::gregorian::date(2024, 5, 1));
    agency->setSourceTime(orvek::ObjectPartial::ESourceId::base(), day);
    agency->setSourceTime(orvek::ObjectPartial::ESourceId::leg1(), day + boost::posix_time::hours(1));
    agency->setSourceTime(orvek::ObjectPartial::ESourceId::leg2(), day + boost::posix_time::hours(2));
    return agency;
}

// The same agency goes to the handler and to the merge itself. An empty pointer is allowed and
// means that no input times are known, which the refusal test uses.
ooxmltest::PartMerge mergeStyles(const std::string (&children)[3],
                                 const orvek::TimeMergeAgencySPtr& agency = newestLeg2(), bool keepBase = false) {
    const std::string texts[3] = {docxtest::wordPart("styles", children[0]), docxtest::wordPart("styles", children[1]),
                                  docxtest::wordPart("styles", children[2])};
    return docxtest::mergeWith<StylesPart>(
        "/word/styles.xml", StylesPart::stylesContentType->value(), texts,
        [agency, keepBase](const orvek::DocumentSPtr& d) {
            const auto handler = boost::make_shared<StylesPart>(d, ooxml::PartPathFactory::create("/word/styles.xml"),
                                                                StylesPart::stylesContentType, agency);
            // Set before the handler is handed over, so the flag is in place when the merge starts
            // to use it.
            handler->setKeepBaseStyles(keepBase);
            return handler;
        },
        agency);
}

// The font of each merged style: "id:font".
std::string styleFonts(const std::string& text) {
    // A null document gives an empty result, which then fails the caller's comparison instead of
    // crashing here.
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    std::string found;
    for (xmlNode* node = doc ? xmlDocGetRootElement(doc.get())->children : nullptr; node; node = node->next) {
        // Other children of the root, such as docDefaults and latentStyles, are passed over, so
        // only styles appear in the result.
        if (node->type != XML_ELEMENT_NODE || !xmlStrEqual(node->name, BAD_CAST "style"))
            continue;
        std::string font;
        // The walk is bounded by the style's own element, so it does not run on into the next
        // style. If a style held several rFonts, the last would count; a style with none is listed
        // as "id:".
        for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node))
            if (at->type == XML_ELEMENT_NODE && xmlStrEqual(at->name, BAD_CAST "rFonts"))
                font = reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(
                    at, xml::NamespaceName("w"), xml::AttributeName("ascii")));
        // The entries follow document order with one space between them, so comparing the string
        // checks the order of the styles as well as their fonts.
        found += (found.empty() ? "" : " ") +
                 std::string(reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(
                     node, xml::NamespaceName("w"), xml::AttributeName("styleId")))) +
                 ":" + font;
    }
    return found;
}

TEST(StylesPartTest, StylesMergeOneByOne) {
    struct Row {
        const char* name;
        std::string children[3];
        const char* fonts;
    };
    // In the first row each style has one changed side, so A comes from leg 1 and B from leg 2 and
    // no time is needed. In the second both legs change A, and leg 2, saved an hour after leg 1,
    // supplies Courier. In the third L1 and L2 do not collide, and both follow the base's style.
    const Row rows[] = {
        {"each leg changes another style",
         {style("A", "Arial") + style("B", "Arial"), style("A", "Times") + style("B", "Arial"),
          style("A", "Arial") + style("B", "Courier")},
         "A:Times B:Courier"},
        {"both legs change one style: the newest input's version",
         {style("A", "Arial"), style("A", "Times"), style("A", "Courier")}, "A:Courier"},
        {"each leg adds a style", {style("A", "Arial"), style("A", "Arial") + style("L1", "X"),
                                   style("A", "Arial") + style("L2", "Y")},
         "A:Arial L1:X L2:Y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ooxmltest::PartMerge merge = mergeStyles(row.children);
        // A failed merge ends the test here, since its text would say nothing about the styles.
        ASSERT_EQ(qv::ok, merge.code) << merge.report;
        // The style builder writes both a w:rsid element and a w:rsidR attribute, so the search
        // for "rsid" that follows covers the two forms.
        EXPECT_EQ(row.fonts, styleFonts(merge.text));
        // Revision ids are gone from every style, changed or not.
        EXPECT_EQ(std::string::npos, merge.text.find("rsid")) << merge.text;
    }
}

// A style that a leg removes (or renames) leaves the merged part, unless
// the part keeps the base's styles for tracked changes: then the base's
// version follows the merged styles, as the default of its type no more.
TEST(StylesPartTest, RemovedStylesStayOnlyWhenTheBaseIsKept) {
    std::string body = style("Body", "Arial");
    // The text goes in at the space before w:styleId, so the tag stays well formed:
    // w:type='paragraph' w:default='1' w:styleId='Body'.
    body.insert(body.find(" w:styleId"), " w:default='1'");
    // Leg 1 has Text in place of Body, and leg 2 leaves Body as it was but changes A to Times. The
    // removal therefore meets no competing change, and A is taken from leg 2.
    const std::string children[3] = {style("A", "Arial") + body + style("C", "Arial"),
                                     style("A", "Arial") + style("Text", "Arial") + style("C", "Arial"),
                                     style("A", "Times") + body + style("C", "Arial")};
    const struct {
        // Text, new in leg 1, comes after the base's A and C. A kept Body comes last of all,
        // although the base has it between A and C.
        bool keep;
        const char* fonts;
    } rows[] = {{false, "A:Times C:Arial Text:Arial"}, {true, "A:Times C:Arial Text:Arial Body:Arial"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keep ? "kept" : "not kept");
        const ooxmltest::PartMerge merge = mergeStyles(children, newestLeg2(), row.keep);
        ASSERT_EQ(qv::ok, merge.code) << merge.report;
        EXPECT_EQ(row.fonts, styleFonts(merge.text));
        // Holds in both rows for different reasons: without keeping, Body is gone altogether; with
        // keeping, Body is there but has lost the attribute.
        EXPECT_EQ(std::string::npos, merge.text.find("w:default")) << "a kept style is no default";
    }
}

TEST(StylesPartTest, TheWrittenPartKeepsDefaultsLatentStylesAndStylesInOrder) {
    // All three inputs put latentStyles before docDefaults, while the result is expected the other
    // way round. The order thus has to come from the writing and not from the inputs.
    const std::string base = latent("5", lsd("Normal", "0") + lsd("heading 1", "9")) + docDefaults("22") +
                             style("A", "Arial");
    // Leg 1 changes the count from 5 to 6 and the size from 22 to 24; leg 2 changes only the
    // priority of heading 1 from 9 to 8. Both legs touch latentStyles, yet in different places, so
    // its attributes and its exceptions have to merge separately.
    const std::string children[3] = {
        base, latent("6", lsd("Normal", "0") + lsd("heading 1", "9")) + docDefaults("24") + style("A", "Arial"),
        latent("5", lsd("Normal", "0") + lsd("heading 1", "8")) + docDefaults("22") + style("A", "Arial")};
    const ooxmltest::PartMerge merge = mergeStyles(children);
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ("docDefaults latentStyles style", docxtest::childNames(merge.text));
    EXPECT_NE(std::string::npos, merge.text.find("<w:sz w:val=\"24\"/>")) << merge.text;
    EXPECT_NE(std::string::npos, merge.text.find("<w:latentStyles w:defLockedState=\"0\" w:count=\"6\">"))
        << merge.text;
    // Leg 1 still has 9 here, so finding 8 shows that leg 2's exception was merged into an element
    // whose count came from leg 1.
    EXPECT_NE(std::string::npos, merge.text.find("w:name=\"heading 1\" w:uiPriority=\"8\"")) << merge.text;
}

TEST(StylesPartTest, OtherConflictsAreRefused) {
    struct Row {
        const char* name;
        std::string children[3];
        orvek::TimeMergeAgencySPtr agency;
    };
    // The first two rows have leg 2 as the newest input and are refused all the same: the time
    // settles conflicts of styles only. The third row has the same styles as the test above that
    // yields Courier, and only the missing agency makes it fail.
    const Row rows[] = {
        {"document defaults changed by both legs", {docDefaults("20"), docDefaults("22"), docDefaults("24")},
         newestLeg2()},
        {"a latent-style exception changed by both legs",
         {latent("1", lsd("Normal", "0")), latent("1", lsd("Normal", "1")), latent("1", lsd("Normal", "2"))},
         newestLeg2()},
        {"a style changed by both legs, without a time agency",
         {style("A", "Arial"), style("A", "Times"), style("A", "Courier")}, orvek::TimeMergeAgencySPtr()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ooxmltest::PartMerge merge = mergeStyles(row.children, row.agency);
        // The engine reports the refusal as an unresolved conflict.
        EXPECT_EQ(qv::notFound, merge.code);
        EXPECT_NE(std::string::npos,
                  merge.report.find("Merging documents with modified styles is not yet implemented."))
            << merge.report;
    }
}

TEST(StylesPartTest, BrokenStylesFailTheExplanation) {
    struct Row {
        const char* name;
        const char* children;
        qv::ECode code;
    };
    // Each row has its own code, so a failure for another reason than the one named does not pass.
    // A comment between the styles is an error here, whereas the web settings pass over one.
    const Row rows[] = {
        {"two styles of one id", "<w:style w:styleId='A'/><w:style w:styleId='A'/>", qv::notUnique},
        {"a style without id", "<w:style/>", qv::null},
        {"a comment under the root", "<!-- c --><w:style w:styleId='A'/>", qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string good = style("A", "Arial");
        // Only leg 1 is broken. One input that cannot be explained is enough to fail the whole
        // merge, with that input's code.
        const ooxmltest::PartMerge merge = mergeStyles({good, row.children, good});
        EXPECT_EQ(row.code, merge.code) << merge.report;
    }
}

// Styles name lists by each input's own ids; once the numbering is merged,
// every input's styles name the merged ids.
TEST(StylesPartTest, ListReferencesFollowTheRenumbering) {
    // Makes one abstract list and one w:num that points to it. The level text is what tells the
    // lists apart, since the ids repeat between the legs.
    const auto list = [](int abstractId, int id, const char* text) {
        return "<w:abstractNum w:abstractNumId='" + std::to_string(abstractId) +
               "'><w:lvl w:ilvl='0'><w:start w:val='1'/><w:lvlText w:val='" + text + "'/></w:lvl></w:abstractNum>" +
               "<w:num w:numId='" + std::to_string(id) + "'><w:abstractNumId w:val='" + std::to_string(abstractId) +
               "'/></w:num>";
    };
    // Both legs use number 2 for their new list, but leg 1 means B by it and leg 2 means C.
    // Merged, A keeps 1, B gets 2 and C gets 3.
    const std::string numbering[3] = {docxtest::wordPart("numbering", list(0, 1, "A")),
                                      docxtest::wordPart("numbering", list(0, 1, "A") + list(1, 2, "B")),
                                      docxtest::wordPart("numbering", list(0, 1, "A") + list(1, 2, "C"))};
    std::mutex mutex;
    // Keyed by the source of the input, so that each styles handler can later find the numbering
    // of its own input. The shared pointers keep the handlers alive after the numbering merge has
    // ended.
    std::map<int, docx::NumberingPartSPtr> handlers;
    const ooxmltest::PartMerge lists = docxtest::mergeWith<docx::NumberingPart>(
        "/word/numbering.xml", docx::NumberingPart::theContentType->value(), numbering,
        [&](const orvek::DocumentSPtr& d) {
            const auto made = boost::make_shared<docx::NumberingPart>(d, docxtest::docxContext({}));
            // The map is shared by all calls of this factory, so writing to it under the lock
            // stays correct even if the calls come from several threads.
            std::lock_guard<std::mutex> lock(mutex);
            handlers[static_cast<int>(made->source().value())] = made;
            return made;
        });
    ASSERT_EQ(qv::ok, lists.code) << lists.report;
    // Checked before the map is used below, because operator[] would quietly insert an empty
    // pointer for a source that has no handler.
    ASSERT_EQ(3u, handlers.size());

    const auto listStyle = [](const char* id, int numId) {
        return "<w:style w:type='paragraph' w:styleId='" + std::string(id) + "'><w:pPr><w:numPr><w:numId w:val='" +
               std::to_string(numId) + "'/></w:numPr></w:pPr></w:style>";
    };
    const std::string base = listStyle("A", 1);
    const std::string styles[3] = {docxtest::wordPart("styles", base),
                                   docxtest::wordPart("styles", base + listStyle("L1", 2)),
                                   docxtest::wordPart("styles", base + listStyle("L2", 2))};
    const ooxmltest::PartMerge merge = docxtest::mergeWith<StylesPart>(
        "/word/styles.xml", StylesPart::stylesContentType->value(), styles, [&](const orvek::DocumentSPtr& d) {
            const auto made = boost::make_shared<StylesPart>(d, ooxml::PartPathFactory::create("/word/styles.xml"),
                                                             StylesPart::stylesContentType, newestLeg2());
            // The pairing by source matters: leg 1's numbering leaves 2 as it is, while leg 2's
            // turns 2 into 3. With the handlers swapped, L1 and L2 would name each other's list.
            made->setNumberingPart(handlers[static_cast<int>(made->source().value())]);
            return made;
        });
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    const xml::XmlDocSPtr doc = ooxmltest::parse(merge.text);
    std::string numIds;
    for (const char* id : {"A", "L1", "L2"}) {
        // A style that is not found skips the loop and leaves its id out of the string, so the
        // comparison at the end fails.
        xmlNode* style = docxtest::findByAttribute(doc, "styleId", id);
        for (xmlNode* at = style; at; at = xml::XmlElement::nextDocElement(at, style))
            if (at->type == XML_ELEMENT_NODE && xmlStrEqual(at->name, BAD_CAST "numId"))
                numIds += std::string(numIds.empty() ? "" : " ") + id + "=" +
                          reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(
                              at, xml::NamespaceName("w"), xml::AttributeName("val")));
    }
    EXPECT_EQ("A=1 L1=2 L2=3", numIds);
}

} // namespace styles_part_test
