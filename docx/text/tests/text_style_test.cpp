// The word-processing text styles: equality, the three-way table of run and
// paragraph styles, the stricter rule of hyperlinks, the two-way, twin and
// single merges, and the packed property element with its change mark.

#include "docx/text/docx_text_style.h"

#include "core/xml/xml_element.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "docx/text/tests/text_test_support.h"
#include "orvek/results/merged_text_style.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <sstream>

namespace text_style_test {

using docxtest::Body;
using orvek::EMergeSource;
// The tests call the merges of the styles directly, with no document or observer and with an empty
// subject. Styles are built over the nodes of a parsed Body, merged, and the answer is cast to a
// merged text style, whose inner style gives the new and the previous element as markup. The
// elements refer to nodes of the Body instead of copying them, so a Body must outlive its styles.
// makeMergedResult is tested apart, since it makes the detached final element with its change
// mark. Expected failures are followed by qv::resetError.
typedef orvek::ObjectPartial::ESourceId Source;
using texttest::element;
using texttest::markupOf;

// A run style of that source; "-" for one without properties.
orvek::ObjectSPtr namedRunStyle(const Body& body, const char* name, const Source& source) {
    docx::DocxTextStylePartial::Builder builder;
    builder.set_descriptor(texttest::theRunDescriptor).set_source(source);
    // No XML element can be named "-", so find answers null for it and the property element stays
    // unset.
    if (xmlNode* node = body.find(name))
        builder.set_propsElement(element(body, node));
    return builder.finalize();
}

// Needs a merged text style that holds a run style, as both casts are used unchecked. A missing
// element comes out as an empty string.
std::string propsOf(const orvek::ObjectSPtr& merged) {
    const auto style = docx::DocxTextStyle::downcast(orvek::MergedTextStyle::downcast(merged)->style());
    return markupOf(style->propsElement());
}

TEST(TextStyleTest, EqualityComparesTheElements) {
    Body body("<a/><b><w:rPr/></b><c><w:rPr><w:b/></w:rPr></c><d><w:rPr><w:b/></w:rPr></d>");
    const auto none1 = namedRunStyle(body, "-", Source::base());
    const auto none2 = namedRunStyle(body, "-", Source::leg1());
    const auto empty = docx::DocxTextStylePartial::Builder().set_propsElement(element(body, body.find("rPr"))).finalize();
    bool equal = false;
    // The two styles have different sources and still compare equal, so the source plays no part
    // in equality.
    ASSERT_EQ(qv::ok, docx::DocxTextStyle::downcast(none1)->isEqual(none2, equal));
    EXPECT_TRUE(equal) << "two runs without properties";
    // A missing element and an empty one are kept apart here, which is why adding a bare w:rPr
    // counts as a change in the three-way table.
    ASSERT_EQ(qv::ok, docx::DocxTextStyle::downcast(none1)->isEqual(empty, equal));
    EXPECT_FALSE(equal) << "an empty w:rPr is not no w:rPr";
    // The x element stands between the two, so the second w:rPr is two siblings on.
    Body bold("<w:rPr><w:b/></w:rPr><x/><w:rPr><w:b/></w:rPr>");
    const auto first = docx::DocxTextStylePartial::Builder()
                           .set_propsElement(element(bold, bold.root->children))
                           .finalize();
    const auto second = docx::DocxTextStylePartial::Builder()
                            .set_propsElement(element(bold, bold.root->children->next->next))
                            .finalize();
    // Two different nodes with the same content: the comparison goes by content, not by address.
    ASSERT_EQ(qv::ok, first->isEqual(second, equal));
    EXPECT_TRUE(equal);

    orvek::TextStyleSPtr made;
    // The new style takes the kind of first and the given source, but not its bold property.
    ASSERT_EQ(qv::ok, docx::DocxTextStyle::downcast(first)->createEmpty(Source::leg2(), made));
    EXPECT_FALSE(docx::DocxTextStyle::downcast(made)->propsElement());
    EXPECT_EQ(Source::leg2(), made->source());
}

TEST(TextStyleTest, ThreeWayTableOfRunStyles) {
    struct Row {
        const char* name;
        std::string base, leg1, leg2; // markup of each w:rPr; "" for none
        qv::ECode code;
        std::string props;     // expected merged element, "" for none
        // Needed beside prev because both a base without properties and an unrecorded previous
        // element print as "". After leg 1 adds properties this is true; for an unchanged style it
        // is false.
        bool prevRecorded;     // whether a previous element was recorded
        std::string prev;      // expected previous element
        EMergeSource source;
    };
    const std::string b = "<w:rPr><w:b/></w:rPr>";
    const std::string bi = "<w:rPr><w:b/><w:i/></w:rPr>";
    const std::string i = "<w:rPr><w:i/></w:rPr>";
    // Read a row as base, leg 1, leg 2. With bold, bold, bold-italic just leg 2 differs from the
    // base, so its element wins, bold is recorded as previous and the source is leg 2. With bold,
    // bold-italic, italic both legs differ from the base and from each other, so there is no
    // result.
    const Row rows[] = {
        {"unchanged", b, b, b, qv::ok, b, false, "", EMergeSource::all()},
        {"leg 2 changed it", b, b, bi, qv::ok, bi, true, b, EMergeSource::leg2()},
        {"leg 1 changed it", b, bi, b, qv::ok, bi, true, b, EMergeSource::leg1()},
        {"both changed it alike", b, i, i, qv::ok, i, true, b, EMergeSource::legs()},
        {"both changed it differently", b, bi, i, qv::unable, "", false, "", EMergeSource()},
        {"leg 1 added properties", "", b, "", qv::ok, b, true, "", EMergeSource::leg1()},
        {"leg 2 removed them", b, b, "", qv::ok, "", true, b, EMergeSource::leg2()},
        {"an empty w:rPr is a change", "", "<w:rPr/>", "", qv::ok, "<w:rPr/>", true, "", EMergeSource::leg1()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The wrapper elements keep the three versions apart, and an empty string leaves its
        // wrapper without a child.
        Body body("<base>" + row.base + "</base><one>" + row.leg1 + "</one><two>" + row.leg2 + "</two>");
        const auto pick = [&body](const char* parent, const Source& source) {
            docx::DocxTextStylePartial::Builder builder;
            builder.set_descriptor(texttest::theRunDescriptor).set_source(source);
            // No child means no property element is set, unlike a row that gives an empty w:rPr.
            if (xmlNode* props = body.find(parent)->children)
                builder.set_propsElement(element(body, props));
            // The conversion makes the lambda answer the general pointer type that merge3way takes
            // for its legs.
            return orvek::ObjectSPtr(builder.finalize());
        };
        const auto base = pick("base", Source::base());
        orvek::ObjectSPtr out;
        ASSERT_EQ(row.code, docx::DocxTextStyle::downcast(base)->merge3way(
                                orvek::MergeObjectsSubjectSPtr(), pick("one", Source::leg1()),
                                pick("two", Source::leg2()), out));
        // A refused merge must leave out empty. There is nothing further to inspect, so the loop
        // goes on once the report is cleared.
        if (row.code != qv::ok) {
            qv::resetError();
            EXPECT_FALSE(out);
            continue;
        }
        const auto merged = orvek::MergedTextStyle::downcast(out);
        EXPECT_EQ(texttest::theRunDescriptor, merged->descriptor());
        EXPECT_EQ(row.source, merged->detail().source());
        EXPECT_EQ(orvek::EMergeAction::no(), merged->detail().action());
        const auto style = docx::DocxTextStyle::downcast(merged->style());
        // The descriptor belongs to the merged wrapper, checked above; the style inside has none
        // until it is packed.
        EXPECT_FALSE(style->descriptor());
        EXPECT_EQ(row.props, markupOf(style->propsElement()));
        // Tells a recorded absence from no record at all, which the markup on the next line
        // cannot.
        EXPECT_EQ(row.prevRecorded, style->changed_prevPropsElement());
        EXPECT_EQ(row.prev, markupOf(style->prevPropsElement()));
    }
}

TEST(TextStyleTest, InvalidSourceIsRefused) {
    Body body("<w:rPr><w:b/></w:rPr>");
    const auto base = namedRunStyle(body, "rPr", Source::base());
    orvek::ObjectSPtr out;
    // The three styles have the same content and would otherwise merge as unchanged, so the
    // refusal comes from the source alone. doMerge is static and takes the base as an argument.
    EXPECT_EQ(qv::unexpected, docx::DocxTextStyle::doMerge(orvek::MergeObjectsSubjectSPtr(), base,
                                                           namedRunStyle(body, "rPr", Source::invalid()),
                                                           namedRunStyle(body, "rPr", Source::leg2()), out));
    qv::resetError();
}

// The same inputs as run styles would merge: there, properties added by one leg win and equal
// additions count for both.
TEST(TextStyleTest, HyperlinksAddedWhereTheBaseHadNoneConflict) {
    Body body("<w:instrText>HYPERLINK \"a\"</w:instrText><x><w:instrText>HYPERLINK \"b\"</w:instrText></x>");
    xmlNode* const a = body.root->children;
    xmlNode* const b = a->next->children;
    // A null node builds a style without an instruction, which stands for text that is not a link.
    const auto make = [&body](xmlNode* node, const Source& source) {
        docx::DocxHyperlinkStylePartial::Builder builder;
        builder.set_descriptor(texttest::theLinkDescriptor).set_source(source);
        if (node)
            builder.set_instrTextElement(element(body, node));
        return orvek::ObjectSPtr(builder.finalize());
    };
    orvek::ObjectSPtr out;
    const auto none = docx::DocxHyperlinkStyle::downcast(make(nullptr, Source::base()));
    EXPECT_EQ(qv::unable, none->merge3way({}, make(a, Source::leg1()), make(a, Source::leg2()), out))
        << "added alike by both legs";
    qv::resetError();
    // Even an addition by one leg is refused when the base has no link. For run styles the
    // matching row of the table succeeds.
    EXPECT_EQ(qv::unable, none->merge3way({}, make(a, Source::leg1()), make(nullptr, Source::leg2()), out));
    qv::resetError();

    const auto base = docx::DocxHyperlinkStyle::downcast(make(a, Source::base()));
    // Here the base has link a, so the usual rule applies: both legs changed it to b, b is taken
    // and a is kept as the previous one.
    ASSERT_EQ(qv::ok, base->merge3way({}, make(b, Source::leg1()), make(b, Source::leg2()), out));
    const auto merged = orvek::MergedTextStyle::downcast(out);
    EXPECT_EQ(EMergeSource::legs(), merged->detail().source());
    const auto link = docx::DocxHyperlinkStyle::downcast(merged->style());
    // The addresses match, so the merged style refers to the nodes of body and has not copied
    // them.
    EXPECT_EQ(b, link->instrTextElement()->node());
    EXPECT_EQ(a, link->prevInstrTextElement()->node());

    // Twins: equal instructions merge, different ones do not.
    const auto twin = docx::DocxHyperlinkStyle::downcast(make(a, Source::leg1()));
    // A twin merge has no base. Leg 1 is merged with leg 2, and equal content is credited to both.
    ASSERT_EQ(qv::ok, twin->mergeTwins({}, make(a, Source::leg2()), out));
    EXPECT_EQ(EMergeSource::legs(), orvek::MergedTextStyle::downcast(out)->detail().source());
    EXPECT_EQ(qv::unable, twin->mergeTwins({}, make(b, Source::leg2()), out));
    qv::resetError();
}

TEST(TextStyleTest, TwoWayTwinAndSingleMerges) {
    Body body("<w:rPr><w:b/></w:rPr><w:rPr><w:i/></w:rPr>");
    xmlNode* const bold = body.root->children;
    const auto make = [&body](xmlNode* node, const Source& source) {
        docx::DocxTextStylePartial::Builder builder;
        builder.set_descriptor(texttest::theRunDescriptor).set_source(source);
        if (node)
            builder.set_propsElement(element(body, node));
        return orvek::ObjectSPtr(builder.finalize());
    };
    const auto base = docx::DocxTextStyle::downcast(make(bold, Source::base()));
    orvek::ObjectSPtr out;
    // Base and leg 2 agree on bold and leg 1 has no such style, so the source of the result is leg
    // 1 although the content came from the other two.
    ASSERT_EQ(qv::ok, base->merge2way({}, make(bold, Source::leg2()), out));
    EXPECT_EQ(EMergeSource::leg1(), orvek::MergedTextStyle::downcast(out)->detail().source())
        << "the source names the leg that lacks the style";
    EXPECT_EQ("<w:rPr><w:b/></w:rPr>", propsOf(out));
    // Leg 1 has italic where the base has bold. With the other leg missing, no rule picks a
    // winner.
    EXPECT_EQ(qv::unable, base->merge2way({}, make(bold->next, Source::leg1()), out));
    qv::resetError();
    // The content is equal, but the second input is also from the base. A two-way merge needs a
    // leg there, so the source is refused before content can matter.
    EXPECT_EQ(qv::impossible, base->merge2way({}, make(bold, Source::base()), out));
    qv::resetError();

    const auto leg1 = docx::DocxTextStyle::downcast(make(bold, Source::leg1()));
    ASSERT_EQ(qv::ok, leg1->mergeTwins({}, make(bold, Source::leg2()), out));
    EXPECT_EQ(EMergeSource::legs(), orvek::MergedTextStyle::downcast(out)->detail().source());
    EXPECT_EQ(qv::unable, leg1->mergeTwins({}, make(bold->next, Source::leg2()), out));
    qv::resetError();

    // A style found in one leg is credited to that leg. One found just in the base is credited to
    // both, since both lack it.
    const struct {
        Source source;
        EMergeSource expected;
    } singles[] = {{Source::leg1(), EMergeSource::leg1()},
                   {Source::leg2(), EMergeSource::leg2()},
                   {Source::base(), EMergeSource::legs()}};
    for (const auto& single : singles) {
        SCOPED_TRACE(single.source.value());
        ASSERT_EQ(qv::ok, docx::DocxTextStyle::downcast(make(bold, single.source))->mergeSingle({}, out));
        EXPECT_EQ(single.expected, orvek::MergedTextStyle::downcast(out)->detail().source());
    }

    std::ostringstream dumped;
    ASSERT_EQ(qv::ok, base->dump(dumped));
    // The dump is the descriptor's value, a colon between spaces, the markup and a line end.
    EXPECT_EQ(texttest::theRunDescriptor->value() + " : <w:rPr><w:b/></w:rPr>\n", dumped.str());
}

class MergedResultTest : public ::testing::Test {};

TEST_F(MergedResultTest, ChangeMarksRecordThePreviousProperties) {
    // Four siblings in a row: two run properties, then two paragraph properties. The last has a
    // nested w:rPr, the properties of the paragraph mark.
    Body body("<w:rPr><w:b/></w:rPr><w:rPr><w:i/></w:rPr>"
              "<w:pPr><w:jc w:val=\"left\"/></w:pPr><w:pPr><w:jc w:val=\"right\"/><w:rPr><w:b/></w:rPr></w:pPr>");
    xmlNode* const bold = body.root->children;
    xmlNode* const italic = bold->next;
    xmlNode* const pPr = italic->next;
    xmlNode* const previousPPr = pPr->next;
    const auto author = texttest::metadata("Ann", boost::posix_time::time_from_string("2012-03-04 05:06:07"), "R1");
    // A default ptime is not_a_date_time, and the last argument is empty, so the mark for Bob has
    // neither a date nor a suffix to the name.
    const auto noDate = texttest::metadata("Bob", boost::posix_time::ptime(), "");
    // The author attribute joins the first and last metadata arguments with a space, "Ann" and
    // "R1" giving "Ann R1".
    const std::string mark = " w:id=\"_NEED_ID_\" w:author=\"Ann R1\" w:date=\"2012-03-04T05:06:07\"";
    struct Row {
        const char* name;
        bool trackChanges;
        xmlNode* props;
        xmlNode* previous;
        docx::DocxMetadataSPtr metadata;
        const char* propsName;
        const char* changeName;
        std::string out;
    };
    // In the first row italic replaces bold: the copy of the new w:rPr gets a w:rPrChange as its
    // last child, which wraps a copy of the old one. In the second row the old w:pPr loses its
    // nested w:rPr, as a previous w:pPr inside a w:pPrChange may not hold one. Without a previous
    // element no mark is written, even with tracking on.
    const Row rows[] = {
        {"tracked: the run mark holds the previous w:rPr", true, italic, bold, author, "rPr", "rPrChange",
         "<w:rPr><w:i/><w:rPrChange" + mark + "><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>"},
        {"tracked: the previous w:pPr loses its mark properties", true, pPr, previousPPr, author, "pPr", "pPrChange",
         "<w:pPr><w:jc w:val=\"left\"/><w:pPrChange" + mark +
             "><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:pPrChange></w:pPr>"},
        {"tracked, no previous properties", true, italic, nullptr, author, "rPr", "rPrChange", "<w:rPr><w:i/></w:rPr>"},
        {"a date that is not a date is left out", true, italic, bold, noDate, "rPr", "rPrChange",
         "<w:rPr><w:i/><w:rPrChange w:id=\"_NEED_ID_\" w:author=\"Bob\"><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>"},
        {"not tracked: a plain copy", false, italic, bold, author, "rPr", "rPrChange", "<w:rPr><w:i/></w:rPr>"},
        {"no metadata: a plain copy", true, italic, bold, docx::DocxMetadataSPtr(), "rPr", "rPrChange",
         "<w:rPr><w:i/></w:rPr>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the call, so that the last check of the loop can show that copying, marking
        // and dropping the nested w:rPr left the source nodes alone.
        const std::string before = body.inner();
        orvek::ObjectSPtr out;
        ASSERT_EQ(qv::ok, docx::DocxTextStyle::makeMergedResult(
                              element(body, row.props), row.previous ? element(body, row.previous) : nullptr,
                              row.metadata, row.trackChanges, texttest::theRunDescriptor,
                              xml::ElementName(row.propsName), xml::ElementName(row.changeName), out));
        const auto style = docx::DocxTextStyle::downcast(out);
        EXPECT_EQ(texttest::theRunDescriptor, style->descriptor());
        // The packed style has a descriptor but no source, as it no longer stands for one of the
        // inputs.
        EXPECT_FALSE(style->exist_source());
        EXPECT_EQ(row.out, markupOf(style->propsElement()));
        EXPECT_FALSE(style->propsElement()->node()->parent) << "detached";
        // Being detached, the copy has no tree to free it, so the element object has to own the
        // node.
        EXPECT_EQ(xml::XmlObject::owned, style->propsElement()->ownership());
        EXPECT_EQ(before, body.inner()) << "the inputs are unchanged";
    }

    // An empty merged element stands for removed properties.
    Body empty("<w:rPr/>");
    orvek::ObjectSPtr out;
    // An empty element without a previous one stays an empty w:rPr: no mark is added, and it does
    // not turn into a missing element.
    ASSERT_EQ(qv::ok, docx::DocxTextStyle::makeMergedResult(element(empty, empty.root->children), nullptr, author,
                                                            true, texttest::theRunDescriptor, xml::ElementName("rPr"),
                                                            xml::ElementName("rPrChange"), out));
    EXPECT_EQ("<w:rPr/>", markupOf(docx::DocxTextStyle::downcast(out)->propsElement()));
    // With neither element given the call still succeeds and answers a style, but one without a
    // property element.
    ASSERT_EQ(qv::ok, docx::DocxTextStyle::makeMergedResult(nullptr, nullptr, author, true, texttest::theRunDescriptor,
                                                            xml::ElementName("rPr"), xml::ElementName("rPrChange"),
                                                            out));
    EXPECT_FALSE(docx::DocxTextStyle::downcast(out)->propsElement());
}

} // namespace text_style_test
