// Cleaning of chart parts: axis ids renumbered, the 1904 date flag kept out
// of comparisons but put back into the written chart.

#include "open_xml/part/common/chart_part.h"

#include "core/xml/xml_node.h"
#include "open_xml/part/tests/part_test_support.h"

#include <libxml/tree.h>

namespace chart_part_test {

using ooxml::ChartPart;
using ooxmltest::parse;

const std::string theChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// The body is inserted as it stands and may use the prefix c, which is bound on the root.
std::string chart(const std::string& body) {
    return "<c:chartSpace xmlns:c='" + theChartNs + "'>" + body + "</c:chartSpace>";
}

// Two axes referring to each other and named by the plot.
std::string axes(const char* first, const char* second) {
    // Each id occurs three times: once in the plot, once as an axis's own id and once as the other
    // axis's crossAx. The first argument is met first in document order, so it becomes 1 and the
    // second 2.
    const std::string a = first, b = second;
    return "<c:chart><c:plotArea><c:barChart><c:axId val='" + a + "'/><c:axId val='" + b +
           "'/></c:barChart><c:catAx><c:axId val='" + a + "'/><c:crossAx val='" + b +
           "'/></c:catAx><c:valAx><c:axId val='" + b + "'/><c:crossAx val='" + a +
           "'/></c:valAx></c:plotArea></c:chart>";
}

// The node belongs to the document, which must outlive its use.
xmlNode* chartRoot(const xml::XmlDocSPtr& doc) { return xmlDocGetRootElement(doc.get()); }

unsigned long long checksum(const xml::XmlDocSPtr& doc) {
    unsigned long long crc = 0;
    EXPECT_EQ(qv::ok, xml::XmlNode::getChecksum(chartRoot(doc), crc));
    return crc;
}

std::string body(const xml::XmlDocSPtr& doc) {
    std::string text;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(chartRoot(doc), xml::XmlNode::compact, 0, text));
    return text;
}

TEST(ChartPartTest, AxisIdsAreRenumberedInTheOrderTheyAppear) {
    struct Row {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Numbers are given at the first meeting, whichever element holds the id: in the second row 77
    // becomes 1, 88 becomes 2, and the later 77 is 1 again. The third row compares values, not
    // text: +12 and 12 are both 1, then 4294967295 is 2 and -3 is 3.
    const Row rows[] = {
        {"two axes", chart(axes("500000", "600000")), chart(axes("1", "2"))},
        {"an id first met in crossAx is numbered there",
         chart("<c:crossAx val='77'/><c:axId val='88'/><c:axId val='77'/>"),
         chart("<c:crossAx val='1'/><c:axId val='2'/><c:axId val='1'/>")},
        {"equal values in other spellings are one id",
         chart("<c:axId val='+12'/><c:axId val='12'/><c:axId val='4294967295'/><c:axId val='-3'/>"),
         chart("<c:axId val='1'/><c:axId val='1'/><c:axId val='2'/><c:axId val='3'/>")},
        {"elements of another namespace are not axis ids",
         chart("<c:axId val='9'/><x:axId xmlns:x='urn:x' val='9'/>"),
         chart("<c:axId val='1'/><x:axId xmlns:x='urn:x' val='9'/>")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xml::XmlDocSPtr doc = parse(row.input);
        ASSERT_EQ(qv::ok, ChartPart::fixAxIds(chartRoot(doc)));
        // The expected text is parsed and dumped as well, so that quotes and empty tags are
        // written alike on both sides.
        EXPECT_EQ(body(parse(row.expected)), body(doc));
    }

    // A root that binds the chart namespace to another prefix has no chart element.
    const xml::XmlDocSPtr other = parse("<k:chartSpace xmlns:k='" + theChartNs + "'><k:axId val='5'/></k:chartSpace>");
    // The elements are found by the prefix c, not by the URI, so here nothing is renumbered and
    // the call still succeeds.
    ASSERT_EQ(qv::ok, ChartPart::fixAxIds(chartRoot(other)));
    EXPECT_NE(std::string::npos, body(other).find("val=\"5\""));
}

TEST(ChartPartTest, AxisIdsThatCannotBeReadFail) {
    struct Row {
        const char* name;
        std::string input;
        qv::ECode code;
    };
    // A missing val is qv::null, while a val that is present but unreadable is
    // qv::invalidDataFormat. The last number is above 18446744073709551615, the largest unsigned
    // 64-bit value.
    const Row rows[] = {
        {"no val", chart("<c:axId/>"), qv::null},
        {"not a number", chart("<c:axId val='x1'/>"), qv::invalidDataFormat},
        {"a fraction", chart("<c:crossAx val='1.5'/>"), qv::invalidDataFormat},
        {"only a sign", chart("<c:axId val='-'/>"), qv::invalidDataFormat},
        {"beyond 64 bits", chart("<c:axId val='99999999999999999999'/>"), qv::invalidDataFormat},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The temporary document lives until the end of this full expression, so its root stays
        // valid during the call.
        EXPECT_EQ(row.code, ChartPart::fixAxIds(chartRoot(parse(row.input))));
        ooxmltest::takeMessages();
    }
}

TEST(ChartPartTest, ChartsThatDifferOnlyInAxisIdsCompareEqual) {
    const xml::XmlDocSPtr a = parse(chart(axes("500000", "600000")));
    const xml::XmlDocSPtr b = parse(chart(axes("123", "456")));
    // The checksums must differ first, or their equality after cleaning would prove nothing.
    EXPECT_NE(checksum(a), checksum(b));
    ASSERT_EQ(qv::ok, ChartPart::clean(chartRoot(a)));
    ASSERT_EQ(qv::ok, ChartPart::clean(chartRoot(b)));
    EXPECT_EQ(checksum(a), checksum(b));
    EXPECT_EQ(body(a), body(b));
}

// The flag is dropped for comparison only: a 1904-based chart written after
// the merge keeps its date system, or every date would move by 1,462 days.
TEST(ChartPartTest, TheDateSystemIsLeftOutOfComparisonsButWritten) {
    struct Row {
        const char* name;
        const char* flag;      // as read
        bool compared;         // still there after cleaning
        const char* written;   // after restoring
    };
    // Only val 1 and a missing attribute make cleaning take the flag out. The other spellings,
    // even "true", stay in and count in the comparison. What was taken out comes back as it was
    // written, so an element without attribute returns without one.
    const Row rows[] = {
        {"val 1", "<c:date1904 val='1'/>", false, "<c:date1904 val=\"1\"/>"},
        {"no attribute", "<c:date1904/>", false, "<c:date1904/>"},
        {"val 0", "<c:date1904 val='0'/>", true, "<c:date1904 val=\"0\"/>"},
        {"val true", "<c:date1904 val='true'/>", true, "<c:date1904 val=\"true\"/>"},
        {"none", "", false, ""},
    };
    // The reference has no flag and other axis ids. Cleaning makes 7, 8 and 5, 6 alike 1, 2, so
    // that a difference in checksum can only come from the flag.
    const xml::XmlDocSPtr plain = parse(chart("<c:lang val='en-US'/>" + axes("7", "8")));
    ASSERT_EQ(qv::ok, ChartPart::clean(chartRoot(plain)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xml::XmlDocSPtr doc = parse(chart(std::string(row.flag) + "<c:lang val='en-US'/>" + axes("5", "6")));
        ASSERT_EQ(qv::ok, ChartPart::clean(chartRoot(doc))) << ooxmltest::takeMessages();
        EXPECT_EQ(row.compared, body(doc).find("date1904") != std::string::npos);
        EXPECT_EQ(row.compared, checksum(doc) != checksum(plain));

        ASSERT_EQ(qv::ok, ChartPart::restoreDateSystem(chartRoot(doc)));
        ASSERT_EQ(qv::ok, ChartPart::restoreDateSystem(chartRoot(doc))) << "a second time changes nothing";
        // The flag must be back as the first child, before c:lang. The axes follow and are not
        // compared, hence the cut to the expected length.
        const std::string expected =
            "<c:chartSpace xmlns:c=\"" + theChartNs + "\">" + row.written + "<c:lang val=\"en-US\"/>";
        EXPECT_EQ(expected, body(doc).substr(0, expected.size()));
        // Restoring twice must not leave two flags. Without any flag both searches fail and are
        // equal too.
        EXPECT_EQ(body(doc).find("date1904"), body(doc).rfind("date1904"));
    }

    // A chart that was never cleaned is written as it is.
    const xml::XmlDocSPtr untouched = parse(chart(axes("5", "6")));
    // With nothing taken out before, restoring succeeds and adds no flag.
    ASSERT_EQ(qv::ok, ChartPart::restoreDateSystem(chartRoot(untouched)));
    EXPECT_EQ(std::string::npos, body(untouched).find("date1904"));
}

} // namespace chart_part_test
