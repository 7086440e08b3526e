/*
 * Tests the merge of dictionaries, key by key, against a scripted project that logs each question
 * it is asked. A key whose outcome follows from comparing the versions is settled directly; the
 * others go to the subject, are resolved, and are then packed in reverse order. The tests
 * therefore check two things, the merged entries in order and the log of events. Dependency links
 * between values decide the order and which keys go to the subject, and they refer to value
 * objects, so linked dictionaries must hold the very blobs that were linked.
 */
#include "orvek/algorithm/dictionary_merge.h"

#include "orvek/algorithm/dependency_manager.h"
#include "orvek/algorithm/tests/collection_fakes.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dictionary_merge_test {

using orvek::DictionaryPartial;
using orvek::ObjectPartial;
using orvek_test::blob;
using orvek_test::BlobSPtr;
using orvek_test::ObjectSPtr;
using orvek_test::text;

// A list and not a map, because the tests depend on the order of entries and on keys that occur
// twice.
typedef std::vector<std::pair<std::string, BlobSPtr>> Entries;
typedef std::vector<std::string> Texts;

// What a version has besides its entries. The defaults give a composition without links,
// descriptor or metadata, which suits the tests that care about entries alone.
struct Shape {
    ObjectPartial::ESourceId source = ObjectPartial::ESourceId::invalid();
    DictionaryPartial::EType type = DictionaryPartial::EType::composition();
    orvek::DependencyManagerSPtr links;
    orvek::DescriptorSPtr descriptor;
    ObjectSPtr metaData;
};

// Builds one version. Values are stored as the given pointers, so links made between the same
// blobs beforehand apply to the result.
ObjectSPtr dictionary(const Entries& entries, const Shape& shape = Shape()) {
    DictionaryPartial::Builder builder;
    builder.set_source(shape.source).set_type(shape.type).set_descriptor(shape.descriptor).set_metaData(shape.metaData);
    for (const auto& entry : entries)
        builder.mutable_pairs()->push_back(
            orvek::DictionaryPair::Builder().set_key(entry.first).set_value(entry.second).finalize());
    // Without links the builder's manager is not touched at all, not even to set it to null.
    if (shape.links)
        builder.set_dependencyManager(shape.links);
    return builder.finalize();
}

// "key=text" for every entry of a merged dictionary, in order.
Texts contents(const ObjectSPtr& merged) {
    Texts seen;
    for (const orvek::DictionaryPairSPtr& pair : DictionaryPartial::downcast(merged)->pairs())
        seen.push_back(pair->key() + "=" + text(pair->value()));
    return seen;
}

class DictionaryMergeTest : public ::testing::Test {
protected:
    // A test that provokes a failure must take its report with qv::handleError() first, or it
    // fails here.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    // Goes to the static merge and not through the base, so that a test can pass a null base. The
    // result lands in `out`, which keeps its value from one call to the next within a test.
    qv::ECode merge(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2) {
        return orvek::DictionaryMerge::merge3way(fixture.subject, base, leg1, leg2, out);
    }

    orvek_test::ScriptedSubject fixture;
    ObjectSPtr out;
};

// Each row puts the key "k" into none to three of the versions. With "x" in the base and leg 1 but
// not in leg 2, a composition follows the removal and logs "drop x", while a mixture keeps "k=x".
// An empty event list means the project was not asked. The rows that are not canonical show that
// equal values go to the subject too when they may not be settled directly.
TEST_F(DictionaryMergeTest, EachKeyIsSettledByWhichVersionsHaveItAndWhetherTheyDiffer) {
    const DictionaryPartial::EType composition = DictionaryPartial::EType::composition();
    const DictionaryPartial::EType mixture = DictionaryPartial::EType::mixture();
    struct Row {
        const char* name;
        const char *base, *leg1, *leg2; // nullptr: the version lacks the key
        DictionaryPartial::EType type;
        bool canonical;
        // A settled conflict leaves two marks: "resolved" from the conflict answer and "packed"
        // from the packing that follows it.
        Texts merged, events;
    } rows[] = {
        {"changed in leg 1 only", "x", "y", "x", composition, true, {"k=y"}, {}},
        {"changed in leg 2 only", "x", "x", "y", composition, true, {"k=y"}, {}},
        {"changed identically in both legs", "x", "y", "y", composition, true, {"k=y"}, {}},
        {"unchanged everywhere", "x", "x", "x", composition, true, {"k=x"}, {}},
        {"removed by leg 2, composition", "x", "x", nullptr, composition, true, {}, {"drop x"}},
        {"removed by leg 1, mixture keeps it", "x", nullptr, "x", mixture, true, {"k=x"}, {}},
        {"removed by both legs, composition", "x", nullptr, nullptr, composition, true, {}, {"drop x"}},
        {"removed by both legs, mixture keeps it", "x", nullptr, nullptr, mixture, true, {"k=x"}, {}},
        {"removed by leg 1, changed in leg 2", "x", nullptr, "y", composition, true,
         {"k=packed resolved x,y"}, {"missingChange x,y", "package resolved x,y"}},
        {"added identically by both legs", nullptr, "y", "y", composition, true, {"k=y"}, {}},
        {"added differently by both legs", nullptr, "y", "z", composition, true,
         {"k=packed resolved y,z"}, {"evilTwins y,z", "package resolved y,z"}},
        {"added by leg 2 only", nullptr, nullptr, "z", composition, true, {"k=z"}, {}},
        {"changed differently in both legs", "x", "y", "z", composition, true,
         {"k=packed resolved x,y,z"}, {"collision x,y,z", "package resolved x,y,z"}},
        {"not canonical, all equal", "x", "x", "x", composition, false,
         {"k=packed resolved x,x,x"}, {"collision x,x,x", "package resolved x,x,x"}},
        {"not canonical, removed by leg 2", "x", "x", nullptr, composition, false,
         {"k=packed resolved x,x"}, {"missingChange x,x", "package resolved x,x"}},
        {"not canonical, added by leg 1", nullptr, "y", nullptr, composition, false,
         {"k=packed resolved y"}, {"unmergeableSingle y", "package resolved y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new project for each row keeps the events of earlier rows out of the comparison.
        orvek_test::ScriptedSubject local;
        Shape shape;
        shape.type = row.type;
        // A missing value gives an empty dictionary, not a null version. Each call makes a new
        // blob, so equal values have to be recognised by content. All versions get the row's type,
        // because mixed kinds are refused.
        auto version = [&](const char* value) {
            return dictionary(value ? Entries{{"k", blob(value, row.canonical)}} : Entries{}, shape);
        };
        ObjectSPtr merged;
        ASSERT_EQ(qv::ok, orvek::DictionaryMerge::merge3way(local.subject, version(row.base), version(row.leg1),
                                                              version(row.leg2), merged));
        EXPECT_EQ(row.merged, contents(merged));
        EXPECT_EQ(row.events, local.project->events());
    }
}

TEST_F(DictionaryMergeTest, TheResultIsANewDictionaryOfTheMergerWithTheBasesDescriptorAndMetadata) {
    // The base alone has a descriptor and metadata, so finding them in the result shows where they
    // came from.
    Shape base;
    base.descriptor = orvek::DescriptorFactory::create("parts");
    base.metaData = blob("meta");
    base.type = DictionaryPartial::EType::mixture();
    Shape legs;
    legs.type = DictionaryPartial::EType::mixture();
    // Named so that the last check can tell leg 1's blob from leg 2's, which has the same text but
    // is another object.
    const BlobSPtr y = blob("y");
    ASSERT_EQ(qv::ok, merge(dictionary({{"k", blob("x")}}, base), dictionary({{"k", y}}, legs),
                            dictionary({{"k", blob("y")}}, legs)));
    const orvek::DictionarySPtr merged = DictionaryPartial::downcast(out);
    EXPECT_EQ(ObjectPartial::ESourceId::merger(), merged->source());
    EXPECT_EQ(base.descriptor, merged->descriptor());
    EXPECT_EQ(base.metaData, merged->metaData());
    // The kind is not passed on: the type is unset in the result although all three versions are
    // mixtures.
    EXPECT_FALSE(merged->exist_type());
    EXPECT_FALSE(merged->dependencyManager());
    EXPECT_EQ(y, merged->pairs().at(0)->value()) << "both legs changed alike: leg 1's value itself";
}

TEST_F(DictionaryMergeTest, DirectEntriesComeFirstThenResolvedOnesLatestFirst) {
    // k2 is unchanged and settled directly, so it comes first. k1 and k3 differ in all three
    // versions and are handed over in that order, then taken back last to first, which puts k3
    // before k1.
    ASSERT_EQ(qv::ok, merge(dictionary({{"k1", blob("a")}, {"k2", blob("b")}, {"k3", blob("c")}}),
                            dictionary({{"k1", blob("a1")}, {"k2", blob("b")}, {"k3", blob("c1")}}),
                            dictionary({{"k1", blob("a2")}, {"k2", blob("b")}, {"k3", blob("c2")}})));
    EXPECT_EQ((Texts{"k2=b", "k3=packed resolved c,c1,c2", "k1=packed resolved a,a1,a2"}), contents(out));
}

TEST_F(DictionaryMergeTest, KeysOnlyTheLegsHaveFollowInTheOrderTheyWereFirstMet) {
    ASSERT_EQ(qv::ok, merge(dictionary({{"m", blob("1")}}), dictionary({{"z", blob("2")}, {"m", blob("1")}}),
                            dictionary({{"a", blob("3")}, {"z", blob("2")}, {"m", blob("1")}})));
    // The base's key comes first although both legs list it last. Then z, met in leg 1, and a,
    // which only leg 2 has.
    EXPECT_EQ((Texts{"m=1", "z=2", "a=3"}), contents(out));
}

// The legs may add far more keys than the base holds: every one is kept,
// in the order first met.
TEST_F(DictionaryMergeTest, LegsAddingManyMoreKeysThanTheBaseHoldsKeepThemAll) {
    Entries base{{"k", blob("1")}};
    Entries leg1 = base;
    Entries leg2 = base;
    Texts expected{"k=1"};
    // The expected list grows along with the leg: the base's key, leg 1's 300 keys, then leg 2's
    // 300, which makes 601 entries.
    for (int i = 0; i < 300; ++i) {
        leg1.emplace_back("one" + std::to_string(i), blob("a" + std::to_string(i)));
        expected.push_back("one" + std::to_string(i) + "=a" + std::to_string(i));
    }
    for (int i = 0; i < 300; ++i) {
        leg2.emplace_back("two" + std::to_string(i), blob("b" + std::to_string(i)));
        expected.push_back("two" + std::to_string(i) + "=b" + std::to_string(i));
    }
    ASSERT_EQ(qv::ok, merge(dictionary(base), dictionary(leg1), dictionary(leg2)));
    EXPECT_EQ(expected, contents(out));
}

TEST_F(DictionaryMergeTest, OfTwoPairsWithOneKeyTheLaterTakesPart) {
    // The base's second pair "x" equals leg 1, so leg 2's "y" is the only change and wins. Had
    // "old" taken part, all three values would differ and the key would be a conflict.
    ASSERT_EQ(qv::ok, merge(dictionary({{"k", blob("old")}, {"k", blob("x")}}), dictionary({{"k", blob("x")}}),
                            dictionary({{"k", blob("y")}})));
    EXPECT_EQ((Texts{"k=y"}), contents(out));
}

TEST_F(DictionaryMergeTest, AKeyResolvedToNothingIsLeftOutAndEveryVersionGivenIsDropped) {
    // The project now answers conflicts with qv::ok but leaves the result null.
    fixture.project->resolveToNothing = true;
    ASSERT_EQ(qv::ok, merge(dictionary({{"k", blob("x")}, {"j", blob("j")}}), dictionary({{"k", blob("y")}}),
                            dictionary({{"k", blob("z")}})));
    EXPECT_EQ(Texts{}, contents(out));
    // The three versions of k are dropped right after its conflict and before j, the next key, is
    // settled. Nothing is packed, because there is no result to pack. j is dropped as an entry
    // that both legs removed.
    EXPECT_EQ((Texts{"collision x,y,z", "drop x", "drop y", "drop z", "drop j"}), fixture.project->events());
}

// Links value -> value within one version.
orvek::DependencyManagerSPtr links(std::initializer_list<std::pair<BlobSPtr, BlobSPtr>> pairs) {
    // In each pair the first blob depends on the second. The manager knows the blobs, not their
    // keys, so a dictionary given these links must contain the same objects.
    auto manager = boost::make_shared<orvek::DependencyManager>();
    for (const auto& link : pairs)
        EXPECT_EQ(qv::ok, manager->addDependency(link.first, link.second));
    return manager;
}

TEST_F(DictionaryMergeTest, ADependerIsSettledBeforeWhatItDependsOn) {
    const BlobSPtr a = blob("a"), b = blob("b");
    Shape linked;
    linked.links = links({{a, b}});
    // Without links the base's order; a depends on b, so a comes first.
    ASSERT_EQ(qv::ok, merge(dictionary({{"b", blob("b")}, {"a", blob("a")}}),
                            dictionary({{"b", blob("b")}, {"a", blob("a")}}),
                            dictionary({{"b", blob("b")}, {"a", blob("a")}})));
    EXPECT_EQ((Texts{"b=b", "a=a"}), contents(out));
    // Leg 1 now holds the linked blobs themselves. The link stands in this one version, yet it is
    // enough to turn the order of the whole merge round.
    ASSERT_EQ(qv::ok, merge(dictionary({{"b", blob("b")}, {"a", blob("a")}}), dictionary({{"b", b}, {"a", a}}, linked),
                            dictionary({{"b", blob("b")}, {"a", blob("a")}})));
    EXPECT_EQ((Texts{"a=a", "b=b"}), contents(out));
}

TEST_F(DictionaryMergeTest, WhatAKeyHandedToTheSubjectDependsOnGoesThereToo) {
    // Leg 1's values are named because the links refer to these objects; the other versions use
    // separate blobs with their own texts.
    const BlobSPtr a = blob("a1"), b = blob("b"), c = blob("c"), added = blob("new");
    Shape linked;
    // In leg 1: a depends on b and on the key only leg 1 added; b depends on c.
    linked.links = links({{a, b}, {a, added}, {b, c}});
    // Only a is a real conflict, with the texts "a", "a1" and "a2". Its links pull in b and the
    // added key, and b pulls in c, so each of them is put to the project even though it could have
    // been settled directly.
    ASSERT_EQ(qv::ok, merge(dictionary({{"a", blob("a")}, {"b", blob("b")}, {"c", blob("c")}, {"d", blob("d")}}),
                            dictionary({{"a", a}, {"b", b}, {"c", c}, {"d", blob("d")}, {"n", added}}, linked),
                            dictionary({{"a", blob("a2")}, {"b", blob("b")}, {"c", blob("c")}, {"d", blob("d")}})));
    // d is unchanged and free of links: settled directly. b and c are
    // unchanged, the added key is plain, yet all went to the subject after a.
    EXPECT_EQ((Texts{"collision a,a1,a2", "collision b,b,b", "collision c,c,c", "unmergeableSingle new",
                     "package resolved new", "package resolved c,c,c", "package resolved b,b,b",
                     "package resolved a,a1,a2"}),
              fixture.project->events());
    // d stands last in the base but first in the result, because directly settled entries come
    // before resolved ones.
    EXPECT_EQ("d=d", contents(out).at(0));
}

// Each row links the keys into a ring, for which no order exists that settles every depender
// first. The merge has to notice this before it asks the project anything.
TEST_F(DictionaryMergeTest, LinksThatGoRoundFailWithInaccessibleAndMergeNothing) {
    struct Row {
        const char* name;
        std::size_t keys;
        bool splitOverVersions; // the closing link stands in leg 2, the others in the base
    } rows[] = {
        {"a key depending on itself", 1, false},
        {"two keys depending on each other", 2, false},
        {"the same two keys, one link per version", 2, true},
        {"seven keys in a ring", 7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvek_test::ScriptedSubject local;
        Entries base, leg2;
        for (std::size_t i = 0; i < row.keys; ++i) {
            // Leg 2 changes each value, so its blobs differ from the base's in content as well as
            // identity; what the versions share is the key.
            base.emplace_back("k" + std::to_string(i), blob("v"));
            leg2.emplace_back("k" + std::to_string(i), blob("w"));
        }
        Shape baseShape, leg2Shape;
        baseShape.links = boost::make_shared<orvek::DependencyManager>();
        leg2Shape.links = boost::make_shared<orvek::DependencyManager>();
        for (std::size_t i = 0; i < row.keys; ++i) {
            // The last key links back to the first: with 7 keys, key 6 points to key 0, and a
            // single key points to itself.
            const std::size_t next = (i + 1) % row.keys;
            // With 2 keys the base gets k0 -> k1 and leg 2 gets k1 -> k0. Neither version is
            // circular by itself, so the ring appears only when the links of all versions are
            // joined by key.
            if (row.splitOverVersions && next == 0)
                ASSERT_EQ(qv::ok, leg2Shape.links->addDependency(leg2[i].second, leg2[next].second));
            else
                ASSERT_EQ(qv::ok, baseShape.links->addDependency(base[i].second, base[next].second));
        }
        ObjectSPtr merged;
        EXPECT_EQ(qv::inaccessible, orvek::DictionaryMerge::merge3way(local.subject, dictionary(base, baseShape),
                                                                       dictionary(base), dictionary(leg2, leg2Shape),
                                                                       merged));
        EXPECT_TRUE(qv::handleError());
        EXPECT_FALSE(merged);
        // No events at all: the failure comes before the first conflict or drop.
        EXPECT_EQ(Texts{}, local.project->events());
    }
}

TEST_F(DictionaryMergeTest, InputFailures) {
    Shape mixture;
    mixture.type = DictionaryPartial::EType::mixture();
    Shape foreign;
    // Neither blob belongs to the dictionary that gets these links. Its own "x" has the same text
    // but is another object, and links go by object.
    foreign.links = links({{blob("elsewhere"), blob("x")}});
    const ObjectSPtr plain = dictionary({{"k", blob("x")}});
    struct Row {
        const char* name;
        qv::ECode code;
        ObjectSPtr base, leg1, leg2;
    } rows[] = {
        {"no base", qv::null, ObjectSPtr(), plain, plain},
        {"no leg 2", qv::null, plain, plain, ObjectSPtr()},
        {"a leg of another kind", qv::mismatch, plain, plain, dictionary({{"k", blob("x")}}, mixture)},
        {"a leg that is no dictionary", qv::mismatch, plain, blob("x"), plain},
        {"a link to a value the dictionary does not hold", qv::null, plain, dictionary({{"k", blob("x")}}, foreign),
         plain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set to a known object before each row, so that a failing merge that wrote its result
        // would be caught.
        out = plain;
        EXPECT_EQ(row.code, merge(row.base, row.leg1, row.leg2));
        EXPECT_TRUE(qv::handleError());
        EXPECT_EQ(plain, out) << "the result is left alone";
    }
}

TEST_F(DictionaryMergeTest, SubjectFailuresNameTheKeyAndStopTheMerge) {
    const orvek::DescriptorSPtr styles = orvek::DescriptorFactory::create("styles");
    // Gives the base's value a descriptor, whose name the failure message must contain. The legs'
    // plain blobs have none.
    const auto described = [&](const char* value) {
        orvek::DataBinaryPartial::Builder builder;
        builder.set_descriptor(styles).set_data(primitive::DataFactory::create(value));
        return orvek::BlobSPtr(builder.finalize());
    };
    // From here the project refuses conflicts, so the merge fails while resolving and does not
    // reach packing.
    fixture.project->code = qv::unable;
    EXPECT_EQ(qv::unable, merge(dictionary({{"k", described("x")}}), dictionary({{"k", blob("y")}}),
                                dictionary({{"k", blob("z")}})));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos,
              report->messageStack().find("Unable to resolve conflict for object: descriptor = styles, : key = k"));

    // Conflicts are answered again and packing fails instead, which has a message of its own. The
    // values have no descriptor this time, so it says "unknown".
    fixture.project->code = qv::ok;
    fixture.project->packCode = qv::unable;
    EXPECT_EQ(qv::unable, merge(dictionary({{"k", blob("x")}}), dictionary({{"k", blob("y")}}),
                                dictionary({{"k", blob("z")}})));
    report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->messageStack().find(
                                     "Dictionary merge was unable to pack object: descriptor = unknown, : key = k"));

    // Nobody to ask at all.
    const orvek::MergeObjectsSubjectSPtr lonely = boost::make_shared<orvek::MergeObjectsSubject>();
    // Without a subscribed project the conflict ends with qv::notFound and not with a code chosen
    // by the script.
    EXPECT_EQ(qv::notFound, orvek::DictionaryMerge::merge3way(lonely, dictionary({{"k", blob("x")}}),
                                                               dictionary({{"k", blob("y")}}),
                                                               dictionary({{"k", blob("z")}}), out));
    EXPECT_TRUE(qv::handleError());
}

// The cases with fewer versions behave like a three-way merge whose missing versions are empty. In
// the two-way case the empty leg looks as if it had removed the entry: a composition drops it and
// a mixture keeps it. For twins the base is empty, so every entry counts as added.
TEST_F(DictionaryMergeTest, TheOtherCasesMergeAgainstEmptyDictionaries) {
    Shape mixture;
    mixture.type = DictionaryPartial::EType::mixture();
    // For a single dictionary the source decides which of the three places it takes. As leg 2 its
    // entries are additions and stay; as the base they look removed by both legs and are dropped;
    // the merger's takes no place, so nothing is merged or dropped.
    Shape leg2;
    leg2.source = ObjectPartial::ESourceId::leg2();
    Shape base;
    base.source = ObjectPartial::ESourceId::base();
    Shape merger;
    merger.source = ObjectPartial::ESourceId::merger();
    Shape described;
    described.descriptor = orvek::DescriptorFactory::create("leg 1's");
    described.metaData = blob("leg 1's metadata");
    struct Row {
        const char* name;
        // A std::function is needed because several rows capture the shapes above by reference,
        // which a plain function pointer cannot do.
        std::function<qv::ECode(const orvek::MergeObjectsSubjectSPtr&, ObjectSPtr&)> run;
        Texts merged, events;
    } rows[] = {
        {"two-way, composition: the entry the leg kept unchanged is dropped",
         [](const orvek::MergeObjectsSubjectSPtr& s, ObjectSPtr& o) {
             return dictionary({{"a", blob("x")}})->merge2way(s, dictionary({{"a", blob("x")}}), o);
         },
         {},
         {"drop x"}},
        {"two-way, mixture: kept",
         [&](const orvek::MergeObjectsSubjectSPtr& s, ObjectSPtr& o) {
             return dictionary({{"a", blob("x")}}, mixture)->merge2way(s, dictionary({{"a", blob("x")}}, mixture), o);
         },
         {"a=x"},
         {}},
        {"twins: the union", [](const orvek::MergeObjectsSubjectSPtr& s, ObjectSPtr& o) {
             return dictionary({{"a", blob("x")}})->mergeTwins(s, dictionary({{"a", blob("x")}, {"b", blob("y")}}), o);
         },
         {"a=x", "b=y"}, {}},
        {"single of leg 2: kept", [&](const orvek::MergeObjectsSubjectSPtr& s, ObjectSPtr& o) {
             return dictionary({{"a", blob("x")}, {"b", blob("y")}}, leg2)->mergeSingle(s, o);
         },
         {"a=x", "b=y"}, {}},
        {"single of the base: every entry dropped", [&](const orvek::MergeObjectsSubjectSPtr& s, ObjectSPtr& o) {
             return dictionary({{"a", blob("x")}}, base)->mergeSingle(s, o);
         },
         {}, {"drop x"}},
        {"single of the merger: three empty dictionaries", [&](const orvek::MergeObjectsSubjectSPtr& s, ObjectSPtr& o) {
             return dictionary({{"a", blob("x")}}, merger)->mergeSingle(s, o);
         },
         {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvek_test::ScriptedSubject local;
        ObjectSPtr merged;
        ASSERT_EQ(qv::ok, row.run(local.subject, merged));
        EXPECT_EQ(row.merged, contents(merged));
        EXPECT_EQ(row.events, local.project->events());
        // The result belongs to the merger whatever the source of the input was.
        EXPECT_EQ(ObjectPartial::ESourceId::merger(), merged->source());
    }
    // Twins carry leg 1's descriptor and metadata (the empty base's copies).
    ASSERT_EQ(qv::ok, dictionary({{"a", blob("x")}}, described)->mergeTwins(fixture.subject, dictionary({}), out));
    EXPECT_EQ(described.descriptor, out->descriptor());
    EXPECT_EQ(described.metaData, out->metaData());
    // The empty counterpart has this dictionary's kind: a leg of another kind is refused.
    EXPECT_EQ(qv::mismatch, dictionary({{"a", blob("x")}})->merge2way(fixture.subject, dictionary({}, mixture), out));
    EXPECT_TRUE(qv::handleError());
}

// A long dependency chain: each key depends on the next, so the merge takes
// them from the first to the last; nothing is quadratic or recursive.
TEST_F(DictionaryMergeTest, ALongChainOfDependenciesMergesInOrder) {
    const std::size_t count = 20000;
    Entries entries;
    auto manager = boost::make_shared<orvek::DependencyManager>();
    // Entry i gets the key number 19999 - i, so the list runs from k19999 down to k0. The next
    // loop makes each entry depend on the one listed before it; the last, k0, thus depends on k1.
    for (std::size_t i = 0; i < count; ++i)
        entries.emplace_back("k" + std::to_string(count - 1 - i), blob(std::to_string(count - 1 - i)));
    // Listed last to first; k0 depends on k1, k1 on k2, ...
    for (std::size_t i = 1; i < count; ++i)
        ASSERT_EQ(qv::ok, manager->addDependency(entries[i].second, entries[i - 1].second));
    Shape linked;
    linked.links = manager;
    // Only the base has links. All three versions share the same blobs, so every key is unchanged
    // and the links alone decide the order.
    ASSERT_EQ(qv::ok, merge(dictionary(entries, linked), dictionary(entries), dictionary(entries)));
    const Texts merged = contents(out);
    ASSERT_EQ(count, merged.size());
    // The result runs opposite to the input: k0, listed last, depends on k1 and must come first,
    // and k19999, on which the whole chain rests, ends it.
    EXPECT_EQ("k0=0", merged.front());
    EXPECT_EQ("k1=1", merged[1]);
    EXPECT_EQ("k" + std::to_string(count - 1) + "=" + std::to_string(count - 1), merged.back());
}

} // namespace dictionary_merge_test
