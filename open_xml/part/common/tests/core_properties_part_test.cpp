// The core properties part: the metadata read from an input, and three
// versions merged through a merge project, property by property.

#include "open_xml/part/common/core_properties_part.h"

#include "core/logger/tests/log_capture.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <map>

namespace core_properties_part_test {

using ooxml::CorePropertiesPart;
using ooxmltest::parse;
namespace pt = boost::posix_time;

const char theCorePropertiesType[] = "application/vnd.openxmlformats-package.core-properties+xml";

// All prefixes the rows use without declaring them are bound here, including dcterms, which also
// occurs inside the xsi:type values.
std::string core(const std::string& children) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
           "<cp:coreProperties xmlns:cp='http://schemas.openxmlformats.org/package/2006/metadata/core-properties' "
           "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:dcterms='http://purl.org/dc/terms/' "
           "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>" +
           children + "</cp:coreProperties>";
}

// Base saved first, then leg 2, then leg 1: leg 1 is the newest input.
const char* const theSaved[3] = {"2020-01-01T10:00:00Z", "2020-01-03T10:00:00Z", "2020-01-02T10:00:00Z"};

// The date is not checked or escaped, so a test can pass text that is no date, or even markup, to
// see how the reader takes it.
std::string modified(const char* date) {
    return "<dcterms:modified xsi:type='dcterms:W3CDTF'>" + std::string(date) + "</dcterms:modified>";
}

// The merged children as "prefix:name=text", a W3CDTF type shown as " (W3CDTF)".
std::vector<std::string> coreChildren(const std::string& text) {
    std::vector<std::string> found;
    const xml::XmlDocSPtr doc = parse(text);
    if (!doc)
        return found;
    for (xmlNode* child = xmlDocGetRootElement(doc.get())->children; child; child = child->next) {
        // Whitespace between the elements of the written part is skipped, so that the lists hold
        // properties only.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* content = xmlNodeGetContent(child);
        // The prefix is read without a check, so each child must be in a namespace bound to a
        // prefix, as the cp, dc and dcterms properties are.
        std::string entry = std::string(reinterpret_cast<const char*>(child->ns->prefix)) + ":" +
                            reinterpret_cast<const char*>(child->name) + "=" + reinterpret_cast<const char*>(content);
        xmlFree(content);
        // The attribute is looked up by namespace, but its value is compared as text: only the
        // prefix dcterms is recognised in it. The result is null without the attribute, otherwise
        // a copy to be freed.
        xmlChar* type = xmlGetNsProp(child, BAD_CAST "type", BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
        if (type && std::string(reinterpret_cast<const char*>(type)) == "dcterms:W3CDTF")
            entry += " (W3CDTF)";
        xmlFree(type);
        found.push_back(entry);
    }
    return found;
}

// The entry of the property ("cp:revision"), without its "key=", or "(none)".
std::string valueOf(const std::vector<std::string>& children, const std::string& key) {
    for (const std::string& child : children) {
        // The "=" is part of the comparison, so that a key cannot match a longer name that begins
        // with it. For "cp:revision" 12 characters are compared, and "cp:revision=6" gives "6".
        // The first match counts.
        if (child.compare(0, key.size() + 1, key + "=") == 0)
            return child.substr(key.size() + 1);
    }
    return "(none)";
}

// Merges the three versions, each with its save date, under a time agency
// that knows each input's date as the package reader gives it.
ooxmltest::PartMerge mergeCore(const std::string (&children)[3], bool withDates = true) {
    std::string texts[3];
    const auto agency = boost::make_shared<orvek::TimeMergeAgency>();
    // The order is that of the children and of theSaved, since one index runs through all three.
    const orvek::ObjectPartial::ESourceId sources[3] = {orvek::ObjectPartial::ESourceId::base(),
                                                        orvek::ObjectPartial::ESourceId::leg1(),
                                                        orvek::ObjectPartial::ESourceId::leg2()};
    for (int i = 0; i < 3; ++i) {
        texts[i] = core(children[i] + (withDates ? modified(theSaved[i]) : std::string()));
        // A reader of its own takes the date from the very text that is merged, so the agency's
        // time and the part's content agree. It needs no agency, as it only reads.
        CorePropertiesPart reader(ooxmltest::makeDocument(), orvek::TimeMergeAgencySPtr());
        EXPECT_EQ(qv::ok, reader.initPropertiesFromXml(parse(texts[i])));
        agency->setSourceTime(sources[i], reader.modifiedDate());
    }
    return ooxmltest::mergePart(
        "/docProps/core.xml", theCorePropertiesType, texts,
        [agency](const orvek::DocumentSPtr& document) {
            // The handler gets the same agency that is handed to the merge below, so both work
            // with the dates set above.
            return boost::make_shared<CorePropertiesPart>(document, agency);
        },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<CorePropertiesPart&>(handler).explain(part, out);
        },
        agency);
}

TEST(CorePropertiesPartTest, ReadsTheModifiedDateAndTheAuthorOfAnInput) {
    struct Row {
        const char* name;
        std::string children;
        pt::ptime date;
        const char* author;
    };
    // The second row writes the same moment with an offset: 07:06:07+02:00 is 05:06:07 in UTC, so
    // dates are expected converted, not cut off at the offset.
    const pt::ptime saved(boost::gregorian::date(2012, 3, 4), pt::time_duration(5, 6, 7));
    const pt::ptime none(pt::not_a_date_time);
    // Missing or empty elements are no error: the date is then not_a_date_time and the author the
    // "unknown author" marker. Elements are found by local name, whatever their namespace, as the
    // rows with x show. In the last row the first modified element holds a child element after
    // 2012; it gives no date, and the readable one behind it is not used instead.
    const Row rows[] = {
        {"both", "<cp:lastModifiedBy>Ann</cp:lastModifiedBy>" + modified("2012-03-04T05:06:07Z"), saved, "Ann"},
        {"any prefix", "<x:lastModifiedBy xmlns:x='urn:x'>Bo</x:lastModifiedBy><x:modified xmlns:x='urn:x'>"
                       "2012-03-04T07:06:07+02:00</x:modified>",
         saved, "Bo"},
        {"neither", "<dc:title>t</dc:title>", none, "unknown author"},
        {"empty ones", "<cp:lastModifiedBy/><dcterms:modified></dcterms:modified>", none, "unknown author"},
        {"the marker itself", "<cp:lastModifiedBy>" + ooxml::invalidAuthor + "</cp:lastModifiedBy>", none,
         "unknown author"},
        {"a first child that is no text", "<cp:lastModifiedBy><x/></cp:lastModifiedBy>", none, "unknown author"},
        {"the first of two counts, even without text",
         "<cp:lastModifiedBy>Ann</cp:lastModifiedBy><cp:lastModifiedBy>Bo</cp:lastModifiedBy>" + modified("2012<x/>") +
             modified("2012-03-04T05:06:07Z"),
         none, "Ann"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new reader for each row, so that no date or author is carried over from the row
        // before.
        CorePropertiesPart reader(ooxmltest::makeDocument(), orvek::TimeMergeAgencySPtr());
        ASSERT_EQ(qv::ok, reader.initPropertiesFromXml(parse(core(row.children)))) << ooxmltest::takeMessages();
        EXPECT_EQ(row.date, reader.modifiedDate());
        EXPECT_EQ(row.author, reader.author());
    }

    CorePropertiesPart reader(ooxmltest::makeDocument(), orvek::TimeMergeAgencySPtr());
    // Text that is present but is no date fails the reading, unlike an empty element.
    EXPECT_EQ(qv::invalidDataFormat, reader.initPropertiesFromXml(parse(core(modified("yesterday")))));
    ooxmltest::takeMessages();
}

// Each row: the property's element in base, leg 1 and leg 2, and what the
// merged part holds for it.
TEST(CorePropertiesPartTest, ConflictingPropertiesMergeByTheirRules) {
    // key selects the one property a row is about; the modified date that mergeCore adds to each
    // version is not looked at here.
    struct Row {
        const char* name;
        std::string children[3];
        const char* key;
        const char* merged;
    };
    // The second revision row adds both legs' steps to the base, 3 + 2 + 1 = 6, and one for the
    // merge itself, which gives 7. At 2147483647, the largest signed 32-bit value, the count stays
    // where it is. Titles are joined by value and not by leg: leg 1 has Beta, leg 2 Alpha, and
    // Alpha comes first. For keywords leg 1 adds c and leg 2 removes a, so b and c remain. Where
    // the newest input decides, it is leg 1, by theSaved.
    const Row rows[] = {
        {"a revision the same everywhere is counted on",
         {"<cp:revision>5</cp:revision>", "<cp:revision>5</cp:revision>", "<cp:revision>5</cp:revision>"},
         "cp:revision", "6"},
        {"both legs count on past the base",
         {"<cp:revision>3</cp:revision>", "<cp:revision>5</cp:revision>", "<cp:revision>4</cp:revision>"},
         "cp:revision", "7"},
        {"a revision stays readable at the top of its range",
         {"<cp:revision>2147483647</cp:revision>", "<cp:revision>2147483647</cp:revision>",
          "<cp:revision>2147483647</cp:revision>"},
         "cp:revision", "2147483647"},
        {"two new titles are joined, the smaller first",
         {"<dc:title>Gamma</dc:title>", "<dc:title>Beta</dc:title>", "<dc:title>Alpha</dc:title>"}, "dc:title",
         "Alpha / Beta"},
        {"an emptied title gives way to the other",
         {"<dc:title>Gamma</dc:title>", "<dc:title/>", "<dc:title>Beta</dc:title>"}, "dc:title", "Beta"},
        {"a title changed by one leg is that leg's",
         {"<dc:title>Gamma</dc:title>", "<dc:title>Gamma</dc:title>", "<dc:title>Beta</dc:title>"}, "dc:title",
         "Beta"},
        {"descriptions are joined",
         {"<dc:description>d</dc:description>", "<dc:description>e2</dc:description>",
          "<dc:description>e1</dc:description>"},
         "dc:description", "e1 / e2"},
        {"a conflicting status is final",
         {"<cp:contentStatus>Draft</cp:contentStatus>", "<cp:contentStatus>Review</cp:contentStatus>",
          "<cp:contentStatus>Done</cp:contentStatus>"},
         "cp:contentStatus", "Final"},
        {"a conflicting content type is a document",
         {"<cp:contentType>a</cp:contentType>", "<cp:contentType>b</cp:contentType>",
          "<cp:contentType>c</cp:contentType>"},
         "cp:contentType", "Document"},
        {"the creator is the base's",
         {"<dc:creator>Ann</dc:creator>", "<dc:creator>Bob</dc:creator>", "<dc:creator>Cy</dc:creator>"},
         "dc:creator", "Ann"},
        {"keywords: one leg's removal and the other's addition both win",
         {"<cp:keywords>a, b</cp:keywords>", "<cp:keywords>a, b, c</cp:keywords>", "<cp:keywords>b</cp:keywords>"},
         "cp:keywords", "b, c"},
        {"the earliest creation date",
         {"<dcterms:created xsi:type='dcterms:W3CDTF'>2010-05-05T00:00:00Z</dcterms:created>",
          "<dcterms:created xsi:type='dcterms:W3CDTF'>2012-05-05T00:00:00Z</dcterms:created>",
          "<dcterms:created xsi:type='dcterms:W3CDTF'>2011-05-05T00:00:00Z</dcterms:created>"},
         "dcterms:created", "2010-05-05T00:00:00Z (W3CDTF)"},
        {"an empty creation date takes no part",
         {"<dcterms:created xsi:type='dcterms:W3CDTF'></dcterms:created>",
          "<dcterms:created xsi:type='dcterms:W3CDTF'>2012-05-05T00:00:00Z</dcterms:created>",
          "<dcterms:created xsi:type='dcterms:W3CDTF'>2011-05-05T00:00:00Z</dcterms:created>"},
         "dcterms:created", "2011-05-05T00:00:00Z (W3CDTF)"},
        {"the later printing date of the legs",
         {"<cp:lastPrinted>2010-01-01T00:00:00Z</cp:lastPrinted>",
          "<cp:lastPrinted>2012-01-01T00:00:00Z</cp:lastPrinted>",
          "<cp:lastPrinted>2011-01-01T00:00:00Z</cp:lastPrinted>"},
         "cp:lastPrinted", "2012-01-01T00:00:00Z"},
        {"the last author is the newest input's",
         {"<cp:lastModifiedBy>A</cp:lastModifiedBy>", "<cp:lastModifiedBy>B</cp:lastModifiedBy>",
          "<cp:lastModifiedBy>C</cp:lastModifiedBy>"},
         "cp:lastModifiedBy", "B"},
        {"a conflicting version is the newest input's",
         {"<cp:version>1</cp:version>", "<cp:version>3</cp:version>", "<cp:version>2</cp:version>"}, "cp:version",
         "3"},
        {"an unchanged language stays",
         {"<dc:language>en</dc:language>", "<dc:language>en</dc:language>", "<dc:language>en</dc:language>"},
         "dc:language", "en"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row is merged on its own, so that a rule cannot be influenced by another property
        // in conflict.
        const ooxmltest::PartMerge merge = mergeCore(row.children);
        ASSERT_EQ(qv::ok, merge.code) << merge.report;
        EXPECT_EQ(row.merged, valueOf(coreChildren(merge.text), row.key)) << merge.text;
    }
}

TEST(CorePropertiesPartTest, TheModifiedDateIsTheMergesStartInUtc) {
    // The clock counts whole seconds, as the written date does, so the bounds below must include
    // equality: a quick merge may have all three times the same. The inputs' dates are from 2020
    // and cannot fall between the bounds, so a date copied from an input would fail.
    const pt::ptime before = pt::second_clock::universal_time();
    const ooxmltest::PartMerge merge = mergeCore({"", "", ""});
    const pt::ptime after = pt::second_clock::universal_time();
    ASSERT_EQ(qv::ok, merge.code) << merge.report;

    const std::string value = valueOf(coreChildren(merge.text), "dcterms:modified");
    const std::string suffix = " (W3CDTF)";
    // The value must be longer than the suffix before the suffix is cut off, or the subtraction
    // below would wrap round. A missing property, "(none)", stops here as well.
    ASSERT_GT(value.size(), suffix.size());
    EXPECT_EQ(suffix, value.substr(value.size() - suffix.size()));
    const std::string date = value.substr(0, value.size() - suffix.size());
    // A date such as 2020-01-03T10:00:00Z has 20 characters: no fraction of a second and no
    // numeric offset.
    ASSERT_EQ(20u, date.size()) << date;
    EXPECT_EQ('Z', date.back());
    pt::ptime written;
    // Reading the text back with the handlers' own conversion allows a comparison of times instead
    // of strings.
    ASSERT_EQ(qv::ok, ooxml::PartBase::convertDate(date, written));
    EXPECT_LE(before, written);
    EXPECT_LE(written, after);
}

TEST(CorePropertiesPartTest, ThePackedChildrenAreSortedByPrefixThenName) {
    // The prefixes come in reverse order, and within cp the names do too, so that an unsorted
    // result cannot pass.
    const std::string children = "<dcterms:created xsi:type='dcterms:W3CDTF'>2010-05-05T00:00:00Z</dcterms:created>"
                                 "<dc:title>T</dc:title><cp:revision>1</cp:revision><dc:creator>C</dc:creator>"
                                 "<cp:keywords>k</cp:keywords><cp:category>c</cp:category>";
    const ooxmltest::PartMerge merge = mergeCore({children, children, children});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    // This date depends on when the test runs, so it is taken from the result and put into the
    // expected list; only its place is checked. The revision is 2 because equal revisions of 1 are
    // counted on by the merge.
    const std::string modified = valueOf(coreChildren(merge.text), "dcterms:modified");
    EXPECT_EQ((std::vector<std::string>{"cp:category=c", "cp:keywords=k", "cp:revision=2", "dc:creator=C",
                                        "dc:title=T", "dcterms:created=2010-05-05T00:00:00Z (W3CDTF)",
                                        "dcterms:modified=" + modified}),
              coreChildren(merge.text));
    EXPECT_NE(std::string::npos, merge.text.find("<cp:coreProperties")) << merge.text;
}

TEST(CorePropertiesPartTest, AConflictingPropertyWithoutRuleFailsTheMerge) {
    // The capture must exist before the merge starts, or the warnings would be missed.
    lgrtest::LogCapture log;
    // Three different values are needed: a language that is the same everywhere merges without any
    // rule, as a row above shows.
    const ooxmltest::PartMerge merge =
        mergeCore({"<dc:language>en</dc:language>", "<dc:language>de</dc:language>", "<dc:language>fr</dc:language>"});
    EXPECT_EQ(qv::unable, merge.code);
    EXPECT_NE(std::string::npos, merge.report.find("Unable to resolve conflict for object")) << merge.report;
    // Each input's version is explained, and each says so.
    const std::vector<std::string> warnings = log.warnings();
    // Without this check an empty log would let the loop below pass without comparing anything.
    ASSERT_FALSE(warnings.empty());
    for (const std::string& warning : warnings)
        EXPECT_EQ("unable to explain docx core property: language", warning);
}

TEST(CorePropertiesPartTest, ExplainAnswersOnlyForItsOwnObjects) {
    const orvek::DocumentSPtr document = ooxmltest::makeDocument();
    // No agency is given, since each call here is turned away because of its empty object.
    const auto handler = boost::make_shared<CorePropertiesPart>(document, orvek::TimeMergeAgencySPtr());
    orvek::ObjectSPtr out;
    // A direct request to explain something that is not a part is an error, qv::null. The two
    // callbacks below answer qv::notInterested instead, which says that the object is not this
    // handler's.
    EXPECT_EQ(qv::null, handler->explain(orvek::ObjectSPtr(), out));
    ooxmltest::takeMessages();
    EXPECT_EQ(qv::notInterested, handler->onExplainObject(orvek::ObjectSPtr(), out));
    ooxmltest::takeMessages();
    EXPECT_EQ(qv::notInterested, handler->onPackObject(orvek::ObjectSPtr(), out));
    ooxmltest::takeMessages();
}

} // namespace core_properties_part_test
