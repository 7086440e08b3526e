/*
 * Checks the merging of sets: what each kind of set keeps, what the merged set carries over, how
 * trackable and preprocessed items come out and which inputs are refused. Texts go in through
 * set(), which builds each version, and come back through texts(), so expectations read as lists
 * of words. The table-driven tests let runMergeCase choose the merge call, while the others call
 * merge3way, merge2way or mergeTwins directly. Error reports outlive the call that raised them, so
 * a test that provokes one has to collect it before TearDown.
 */
#include "orvek/algorithm/set_merge.h"

#include "orvek/algorithm/tests/collection_fakes.h"
#include "orvek/algorithm/tests/subject_fakes.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/sources_merged_blob.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <functional>

namespace set_merge_test {

using orvek::SetPartial;
using orvek_test::BlobSPtr;
using orvek_test::MergeCase;
using orvek_test::ObjectSPtr;
using orvek_test::runMergeCase;
typedef SetPartial::EType EType;
typedef SetPartial::EUniqueness EUniqueness;
typedef SetPartial::EProperties EProperties;
typedef std::vector<std::string> Texts;

const EType consolidation = EType::consolidation(), complete = EType::completeConsolidation(),
            joined = EType(3), classification = EType::classification();
const EUniqueness single = EUniqueness::single(), multiple = EUniqueness::multiple();

// Items with a checksum exercise the checksum index; without one they all
// share the key 0 and only isEqual tells them apart; XML blobs without one
// (as the members of XML sets are made) are told apart by their elements.
enum class Items { plain, checksummed, xml };

// The text goes into the XML as it stands, so it must not contain an ampersand or an opening angle
// bracket.
BlobSPtr item(const std::string& text, Items items) {
    if (items == Items::plain)
        return orvek_test::blob(text);
    if (items == Items::xml) {
        xml::XmlDocSPtr doc;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(qv::ok, xml::XmlDoc::parse("item.xml", "<i><t>" + text + "</t></i>", doc));
        // The element is only borrowed: its node belongs to the document and is gone once that is
        // freed, so the document is handed over with it.
        return orvek::XmlBlobPartial::Builder()
            .set_xmlElement(xml::XmlElementFactory::create(xmlDocGetRootElement(doc.get()), doc,
                                                           xml::XmlObject::borrowed))
            .finalize();
    }
    orvek::DataBinaryPartial::Builder builder;
    // Modulo 7 leaves only the checksums 0 to 6, so different texts can share one: hashes 8 and 15
    // both give 1. Equal checksums alone therefore do not prove equal items.
    builder.set_data(primitive::DataFactory::create(text)).set_crc(std::hash<std::string>()(text) % 7);
    return builder.finalize();
}

// The text of an item made by item().
std::string text(const BlobSPtr& value) {
    if (!value || value->runtimeInprocId() != orvek::XmlBlobPartial::staticInprocId())
        return orvek_test::text(value);
    xmlNode* const element = orvek::XmlBlobPartial::downcast(value)->xmlElement()->node();
    // The content of an element is the joined text of all nodes nested in it, so the text inside t
    // is found from i. The caller owns the returned string, which is why it is copied before
    // xmlFree.
    xmlChar* const content = xmlNodeGetContent(element);
    const std::string result = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return result;
}

// Type, uniqueness and properties must agree between the versions of a merge; the descriptor may
// differ.
struct Kind {
    EType type;
    EUniqueness uniqueness = EUniqueness::single();
    EProperties properties;
    orvek::DescriptorSPtr descriptor;
};

// Duplicates are added as given and in order, so any uniting seen in a result is the work of the
// merge.
ObjectSPtr set(const Kind& kind, const Texts& items, Items made = Items::plain) {
    SetPartial::Builder builder;
    builder.set_type(kind.type).set_uniqueness(kind.uniqueness).set_properties(kind.properties)
        .set_descriptor(kind.descriptor);
    for (const std::string& text : items)
        builder.mutable_values()->push_back(item(text, made));
    return builder.finalize();
}

Texts texts(const ObjectSPtr& merged) {
    Texts seen;
    for (const BlobSPtr& value : SetPartial::downcast(merged)->values())
        seen.push_back(text(value));
    return seen;
}

class SetMergeTest : public ::testing::Test {
protected:
    // Asking for the report also takes it away, so a leftover fails this test and not the next
    // one.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
    orvek_test::ScriptedSubject fixture;
    ObjectSPtr out;
};

// The kinds differ in how much the base counts. For base a b with legs a and a c, a consolidation
// gives a c, ignoring the base's b, while a complete one gives a b c. A classification measures
// changes against the base: with base a b c and legs a c and a b c d, b goes because one leg
// dropped it, and d stays because the other added it.
TEST_F(SetMergeTest, EachKindJoinsTheVersionsItsOwnWay) {
    // In a classification a repeated item can outweigh a removal: base a with legs a a and nothing
    // keeps one a, whereas an item found once in the base and once in a single leg is dropped.
    struct Row {
        const char* name;
        EType type;
        EUniqueness uniqueness;
        MergeCase mergeCase;
        // The base comes first, then the legs. Twins rows hold two versions and no base, single
        // rows just one.
        std::vector<Texts> versions;
        // Order counts in the comparison. In a multiple union an item occurs as often as in the
        // version that has most of it: counts of 2, 1 and 3 give three, not six.
        Texts merged;
        // This can differ from the uniqueness put in. Kind 3 appends single versions to each
        // other, so a, a and b give a a b, which is multiple; given one version it unites a a to a
        // and stays single. A classification comes out single even where it leaves b a a
        // untouched.
        EUniqueness mergedUniqueness;
    } rows[] = {
        {"consolidation: the union of the legs", consolidation, single, MergeCase::threeWay,
         {{"a", "b"}, {"a"}, {"a", "c"}}, {"a", "c"}, single},
        {"consolidation: a leg's removal is not honoured", consolidation, single, MergeCase::threeWay,
         {{"a"}, {}, {"a"}}, {"a"}, single},
        {"consolidation, two-way: the leg", consolidation, single, MergeCase::twoWay, {{"a", "b"}, {"b", "c"}},
         {"b", "c"}, single},
        {"consolidation, single: its own items once each", consolidation, single, MergeCase::single, {{"a", "b", "a"}},
         {"a", "b"}, single},
        {"complete: the union of all", complete, single, MergeCase::threeWay, {{"a", "b"}, {"a"}, {"a", "c"}},
         {"a", "b", "c"}, single},
        {"complete: items in the order first met", complete, single, MergeCase::threeWay,
         {{"c", "b"}, {"a"}, {"b", "d"}}, {"c", "b", "a", "d"}, single},
        {"complete, two-way", complete, single, MergeCase::twoWay, {{"a", "b"}, {"b", "c"}}, {"a", "b", "c"}, single},
        {"complete, twins", complete, single, MergeCase::twins, {{"a"}, {"b", "a"}}, {"a", "b"}, single},
        {"complete, multiple: the largest count of one version", complete, multiple, MergeCase::threeWay,
         {{"a", "a"}, {"a"}, {"a", "a", "a"}}, {"a", "a", "a"}, multiple},
        {"complete, single: one of each", complete, single, MergeCase::threeWay, {{"a", "a"}, {"a"}, {"a", "a", "a"}},
         {"a"}, single},
        {"consolidation, multiple: twice in one leg, once in the other", consolidation, multiple, MergeCase::threeWay,
         {{}, {"a", "b", "a"}, {"a"}}, {"a", "b", "a"}, multiple},
        {"kind 3: every version's items", joined, single, MergeCase::threeWay, {{"a"}, {"a"}, {"b"}}, {"a", "a", "b"},
         multiple},
        {"kind 3, twins", joined, single, MergeCase::twins, {{"a"}, {"a"}}, {"a", "a"}, multiple},
        {"kind 3, single: united", joined, single, MergeCase::single, {{"a", "a"}}, {"a"}, single},
        {"classification: additions stay, removals go", classification, single, MergeCase::threeWay,
         {{"a", "b", "c"}, {"a", "c"}, {"a", "b", "c", "d"}}, {"a", "c", "d"}, single},
        {"classification: a leg's new order wins", classification, single, MergeCase::threeWay,
         {{"a", "b"}, {"b", "a"}, {"a", "b"}}, {"b", "a"}, single},
        {"classification: a repeated item votes twice", classification, single, MergeCase::threeWay,
         {{"a"}, {"a", "a"}, {}}, {"a"}, single},
        {"classification: removed by both", classification, single, MergeCase::threeWay, {{"a", "b"}, {"b"}, {"b"}},
         {"b"}, single},
        {"classification, two-way", classification, single, MergeCase::twoWay, {{"a", "b"}, {"b", "c"}}, {"b", "c"},
         single},
        {"classification, twins", classification, single, MergeCase::twins, {{"a", "b"}, {"b", "c"}}, {"a", "c", "b"},
         single},
        {"classification, single: unchanged", classification, multiple, MergeCase::single, {{"b", "a", "a"}},
         {"b", "a", "a"}, single},
    };
    for (const Row& row : rows) {
        // The expectation is the same for each way of making items, since the way they are
        // compared must not change what is merged.
        for (const Items made : {Items::plain, Items::checksummed, Items::xml}) {
            SCOPED_TRACE(std::string(row.name) + (made == Items::checksummed ? ", with checksums"
                                                  : made == Items::xml ? ", XML"
                                                                                    : ""));
            Kind kind;
            kind.type = row.type;
            kind.uniqueness = row.uniqueness;
            std::vector<ObjectSPtr> versions;
            for (const Texts& items : row.versions)
                versions.push_back(set(kind, items, made));
            // Declared inside the loop, so no result of an earlier pass can satisfy the checks.
            ObjectSPtr merged;
            ASSERT_EQ(qv::ok, runMergeCase(row.mergeCase, fixture.subject, versions, merged));
            EXPECT_EQ(row.merged, texts(merged));
            const orvek::SetSPtr result = SetPartial::downcast(merged);
            EXPECT_EQ(row.mergedUniqueness, result->uniqueness());
            EXPECT_EQ(row.type, result->type());
        }
    }
    // All rows share one fixture, so this single check covers each merge above.
    EXPECT_EQ(Texts{}, fixture.project->events()) << "a set merge raises no conflict";
}

TEST_F(SetMergeTest, TheResultIsANewSetWithTheFirstVersionsDescriptorAndNoProperties) {
    Kind kind;
    kind.type = consolidation;
    kind.descriptor = orvek::DescriptorFactory::create("relationships");
    Kind legs = kind;
    // Only the descriptor differs from the base, and unlike a differing type, uniqueness or
    // properties it does not make the merge fail.
    legs.descriptor = orvek::DescriptorFactory::create("other");
    const ObjectSPtr base = set(kind, {"a"});
    ASSERT_EQ(qv::ok, base->merge3way(fixture.subject, set(legs, {"a"}), set(legs, {"a"}), out));
    // All versions hold an equal a, so the base already has the right content, yet it must not be
    // returned itself.
    EXPECT_NE(base, out);
    EXPECT_EQ(kind.descriptor, out->descriptor());
    EXPECT_FALSE(out->exist_source());
    // set() hands properties to the builder even at their default, but the result must not carry
    // the field at all.
    EXPECT_FALSE(SetPartial::downcast(out)->exist_properties());
}

TEST_F(SetMergeTest, ATrackableSetGivesMergedBlobsThatKeepTheEqualItems) {
    Kind kind;
    kind.type = complete;
    kind.uniqueness = multiple;
    kind.properties = EProperties::trackable();
    const ObjectSPtr base = set(kind, {"a", "a"}), leg1 = set(kind, {"a"}), leg2 = set(kind, {"b"});
    ASSERT_EQ(qv::ok, base->merge3way(fixture.subject, leg1, leg2, out));
    // This refers into the set held by out, so it must not be read after mergeTwins below has
    // replaced out.
    const std::vector<BlobSPtr>& values = SetPartial::downcast(out)->values();
    ASSERT_EQ(3u, values.size());
    const std::vector<BlobSPtr>& baseItems = SetPartial::downcast(base)->values();
    const std::vector<BlobSPtr>& leg1Items = SetPartial::downcast(leg1)->values();
    // The counts of a are 2, 1 and 0, so two are kept, and b makes the third value. The first a
    // gathers the first a of both versions that have one; the second has only the base's second a.
    const std::vector<std::vector<BlobSPtr>> sources = {
        {baseItems[0], leg1Items[0]}, {baseItems[1]}, {SetPartial::downcast(leg2)->values()[0]}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(orvek::ObjectFactory::isA(values[i], orvek::SourcesMergedBlobPartial::staticInprocId()));
        const orvek::SourcesMergedBlobSPtr merged = orvek::SourcesMergedBlobPartial::downcast(values[i]);
        // These compare pointers: the merged blob must hold the input items themselves, in version
        // order, and not equal copies.
        EXPECT_EQ(sources[i].front(), merged->blob());
        EXPECT_EQ(sources[i], merged->sources());
        EXPECT_EQ(orvek::EMergeAction::no(), merged->detail().action());
        // Even b, which is in one leg only, reports multiple, so the origin of an item has to be
        // read from its sources.
        EXPECT_EQ(orvek::EMergeSource::multiple(), merged->detail().source());
        EXPECT_FALSE(merged->detail().conflict());
    }

    // A classification keeps the first occurrence as its only source.
    kind.type = classification;
    // The properties are still trackable from above, which is what makes this result hold merged
    // blobs too.
    kind.uniqueness = single;
    const ObjectSPtr first = set(kind, {"a"});
    ASSERT_EQ(qv::ok, first->mergeTwins(fixture.subject, set(kind, {"a"}), out));
    ASSERT_EQ(1u, SetPartial::downcast(out)->values().size());
    const orvek::SourcesMergedBlobSPtr kept =
        orvek::SourcesMergedBlobPartial::downcast(SetPartial::downcast(out)->values()[0]);
    // The second version's equal a is missing from the sources, whereas the complete set above
    // listed the equal items of both versions.
    EXPECT_EQ(std::vector<BlobSPtr>{SetPartial::downcast(first)->values()[0]}, kept->sources());
}

TEST_F(SetMergeTest, ItemsArePreprocessedBeforeTheyAreJoined) {
    // The concrete type is kept so that the blob to answer with can still be set after
    // subscribing.
    auto project = boost::make_shared<orvek_test::FakeMergeObjects>();
    const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(project));
    project->preprocessed = orvek_test::blob("prepared");
    // The two flags are joined by value, so the blob is canonical and also asks to be
    // preprocessed.
    orvek::DataBinaryPartial::Builder marked;
    marked.set_data(primitive::DataFactory::create("raw"))
        .set_properties(orvek::BlobPartial::EProperties(orvek::BlobPartial::EProperties::canonical().value() |
                                                        orvek::BlobPartial::EProperties::preprocess().value()));
    Kind kind;
    kind.type = consolidation;
    // Built by hand because set() makes only unmarked items. Uniqueness and properties stay unset,
    // and the merge must still find them in agreement with a base made by set().
    const ObjectSPtr leg = SetPartial::Builder().set_type(consolidation).set_values({marked.finalize()}).finalize();
    // The base is empty, so the one expected text can only stand for the leg's item, with "raw"
    // replaced.
    ASSERT_EQ(qv::ok, set(kind, {})->merge2way(subject, leg, out));
    EXPECT_EQ(Texts{"prepared"}, texts(out));
}

TEST_F(SetMergeTest, VersionsThatDoNotAgreeOrHaveNoRuleFail) {
    // Each variant changes one field of plain, so a row that mixes it with plain can fail for that
    // difference alone.
    Kind plain;
    plain.type = consolidation;
    Kind other = plain;
    other.type = complete;
    Kind many = plain;
    many.uniqueness = multiple;
    Kind trackable = plain;
    trackable.properties = EProperties::trackable();
    // All versions in its row share this type, so they agree with each other and the failure comes
    // from having no rule for the type.
    Kind noKind;
    noKind.type = EType();
    // Merged alone, it has no other version to disagree with, so the merge gets as far as the
    // union, which needs to know whether items may repeat.
    Kind noUniqueness = plain;
    noUniqueness.uniqueness = EUniqueness();
    struct Row {
        const char* name;
        qv::ECode code;
        const char* message;
        MergeCase mergeCase;
        // In the three-way rows for a missing leg and for properties, the odd version stands last,
        // so checking the first leg alone would not find it.
        std::vector<ObjectSPtr> versions;
    } rows[] = {
        {"a missing leg", qv::null, "", MergeCase::threeWay, {set(plain, {}), set(plain, {}), ObjectSPtr()}},
        {"no set", qv::mismatch, "", MergeCase::twoWay, {set(plain, {}), orvek_test::blob("x")}},
        {"kinds differ", qv::mismatch, "", MergeCase::twoWay, {set(plain, {}), set(other, {})}},
        {"uniqueness differs", qv::mismatch, "", MergeCase::twins, {set(plain, {}), set(many, {})}},
        {"properties differ", qv::mismatch, "", MergeCase::threeWay, {set(plain, {}), set(plain, {}), set(trackable, {})}},
        {"built without a kind", qv::impossible, "", MergeCase::threeWay,
         {set(noKind, {}), set(noKind, {}), set(noKind, {})}},
        {"a union without uniqueness", qv::impossible, "unknown set uniqueness", MergeCase::single,
         {set(noUniqueness, {"a"})}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share out, so it is cleared to make the last check speak for this row only.
        out.reset();
        EXPECT_EQ(row.code, runMergeCase(row.mergeCase, fixture.subject, row.versions, out));
        // Taking the report here also leaves none for the next row or for TearDown.
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        // The whole message stack is compared, so text added on the way up would fail the row as
        // well.
        EXPECT_EQ(row.message, report->messageStack());
        EXPECT_FALSE(out);
    }
}

} // namespace set_merge_test
