/*
 * Merges hand-written lists of numbers, dates, texts and wrapped objects and compares the results
 * with expected values, one table per kind. Small builders turn the plain values of a row into
 * versions, runMergeCase() runs the merge named by the row's MergeCase, and expectNewResult()
 * checks what the kinds have in common. The order within a list matters: the base comes first
 * where the case has one, then the legs. A refused merge leaves a report, which the test must
 * collect with qv::handleError() before TearDown() looks for leftovers.
 */
#include "orvek/algorithm/smart_date_merge.h"

#include "orvek/algorithm/tests/collection_fakes.h"
#include "orvek/object/smarts/smart_date.h"
#include "orvek/object/smarts/smart_number.h"
#include "orvek/object/smarts/smart_object.h"
#include "orvek/object/smarts/smart_plain_text.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace smart_merge_test {

using orvek::ObjectPartial;
using orvek_test::MergeCase;
using orvek_test::ObjectSPtr;
using orvek_test::runMergeCase;
using boost::posix_time::ptime;

// The versions built here share this one descriptor, so a mismatch in the refusal test can only
// stem from kind, rule or parameter.
const orvek::DescriptorSPtr gDescriptor = orvek::DescriptorFactory::create("smart");

// Gives each test a `fixture` whose subject is handed to the merges and whose project supplies the
// date for creditLast.
class SmartMergeTest : public ::testing::Test {
protected:
    // A report that stays behind could be taken for one of a later test, so a test that expects a
    // failure has to collect it first.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    // The merged value is a new object of the merger with the first
    // version's descriptor and rule.
    void expectNewResult(const std::vector<ObjectSPtr>& versions, const ObjectSPtr& merged) {
        // Stops before the dereferences below when nothing was merged.
        ASSERT_TRUE(merged);
        // Pointers are compared, not values: a merge that returns one of its inputs fails here
        // even when its value is right, as it could be for a single text.
        for (const ObjectSPtr& version : versions)
            EXPECT_NE(version, merged);
        // date() labels its versions leg1, so a result that merely took over the source of an
        // input is caught here. The list must not be empty, because front() is read below.
        EXPECT_EQ(ObjectPartial::ESourceId::merger(), merged->source());
        EXPECT_EQ(versions.front()->descriptor(), merged->descriptor());
    }

    orvek_test::ScriptedSubject fixture;
};

// Sets no source: a number's role in the merge comes from its place in the list.
ObjectSPtr number(orvek::SmartNumberPartial::EType type, long long value) {
    return orvek::SmartNumberPartial::Builder().set_descriptor(gDescriptor).set_type(type).set_value(value).finalize();
}

// A creditRevision result is the base plus the increase of each leg over it plus one for the merge
// itself: {5, 7, 6} gives 5 + 2 + 1 + 1 = 9. A leg below the base adds nothing, so {5, 3, 4} gives
// 6. Twins have no base and are added up, 7 + 6 + 1 = 14. A maximal number takes the larger leg
// and leaves the base out, hence {9, 3, 4} gives 4.
TEST_F(SmartMergeTest, NumbersCountRevisionsOnAndTakeTheLargerLeg) {
    const auto credit = orvek::SmartNumberPartial::EType::creditRevision();
    const auto maximal = orvek::SmartNumberPartial::EType::maximal();
    // The extremes show that the sum stops at the limits of long long instead of wrapping. The
    // distance from min to max alone exceeds the type's range. Twins {min, min} stop at min before
    // the one for the merge is added, which gives min + 1.
    const long long max = std::numeric_limits<long long>::max(), min = std::numeric_limits<long long>::min();
    struct Row {
        const char* name;
        orvek::SmartNumberPartial::EType type;
        MergeCase mergeCase;
        // Base, leg 1, leg 2 for threeWay; base, leg for twoWay; leg 1, leg 2 for twins; one
        // version for single.
        std::vector<long long> values;
        long long merged;
    } rows[] = {
        {"revision: both legs counted on", credit, MergeCase::threeWay, {5, 7, 6}, 9},
        {"revision: unchanged legs", credit, MergeCase::threeWay, {5, 5, 5}, 6},
        {"revision: legs below the base", credit, MergeCase::threeWay, {5, 3, 4}, 6},
        {"revision: one leg below, one equal", credit, MergeCase::threeWay, {5, 4, 5}, 6},
        {"revision, two-way", credit, MergeCase::twoWay, {5, 7}, 8},
        {"revision, twins", credit, MergeCase::twins, {7, 6}, 14},
        {"revision, single", credit, MergeCase::single, {5}, 6},
        {"revision saturates: huge increases", credit, MergeCase::threeWay, {-5, max, max}, max},
        {"revision saturates: the widest distance", credit, MergeCase::threeWay, {min, max, 0}, max},
        {"revision saturates: the base at the top", credit, MergeCase::threeWay, {max, min, 0}, max},
        {"revision saturates, twins", credit, MergeCase::twins, {max, 1}, max},
        {"revision saturates downwards, twins", credit, MergeCase::twins, {min, min}, min + 1},
        {"revision saturates, single", credit, MergeCase::single, {max}, max},
        {"maximal: the base is ignored", maximal, MergeCase::threeWay, {9, 3, 4}, 4},
        {"maximal: the larger leg", maximal, MergeCase::threeWay, {10, 3, 7}, 7},
        {"maximal, two-way: the leg", maximal, MergeCase::twoWay, {10, 3}, 3},
        {"maximal, twins", maximal, MergeCase::twins, {3, 8}, 8},
        {"maximal, single", maximal, MergeCase::single, {3}, 3},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, as the rows share the assertions below.
        SCOPED_TRACE(row.name);
        std::vector<ObjectSPtr> versions;
        for (const long long value : row.values)
            versions.push_back(number(row.type, value));
        ObjectSPtr merged;
        // Ends the test at the first row that does not merge, since the checks below dereference
        // the result.
        ASSERT_EQ(qv::ok, runMergeCase(row.mergeCase, fixture.subject, versions, merged));
        expectNewResult(versions, merged);
        EXPECT_EQ(row.merged, orvek::SmartNumberPartial::downcast(merged)->value());
        // The result keeps its rule, so it can itself be a version in a later merge.
        EXPECT_EQ(row.type, orvek::SmartNumberPartial::downcast(merged)->type());
    }
}

// Midnight on the first of the month. The rows differ by year; only the date of the merge names a
// month.
ptime day(int year, int month = 1) { return ptime(boost::gregorian::date(year, month, 1)); }

// The source is leg1 for each version, the base included, so the date rules have to go by
// position.
ObjectSPtr date(orvek::SmartDatePartial::EType type, const ptime& value) {
    return orvek::SmartDateFactory::create(ObjectPartial::ESourceId::leg1(), gDescriptor, type, value);
}

// `last` takes the later leg and turns to the base only when neither leg has a date: {2020, 2019,
// 2018} gives 2019 although the base is later. `earliest` takes the smallest date among base and
// legs. `creditLast` ignores the dates of the versions and takes the project's current time.
TEST_F(SmartMergeTest, DatesFollowTheirRuleAndAMissingDateNeverWins) {
    const auto last = orvek::SmartDatePartial::EType::last();
    const auto earliest = orvek::SmartDatePartial::EType::earliest();
    const auto credit = orvek::SmartDatePartial::EType::creditLast();
    // A default ptime is not_a_date_time. Compared as times, pos_infin would win under `last` and
    // neg_infin under `earliest`, so the rules have to treat both infinities as missing dates too.
    const ptime none, future(boost::posix_time::pos_infin), past(boost::posix_time::neg_infin);
    // Earlier than the dates of 2040 to 2042 in the credit rows, so a date taken from a version
    // cannot pass for the date of the merge.
    fixture.project->now = day(2030, 6);
    struct Row {
        const char* name;
        orvek::SmartDatePartial::EType type;
        MergeCase mergeCase;
        std::vector<ptime> values;
        ptime merged;
    } rows[] = {
        {"last: the later leg", last, MergeCase::threeWay, {day(2000), day(2010), day(2011)}, day(2011)},
        {"last: the later leg even when the base is later", last, MergeCase::threeWay,
         {day(2020), day(2019), day(2018)}, day(2019)},
        {"last: a leg without a date", last, MergeCase::threeWay, {day(2020), none, day(2018)}, day(2018)},
        {"last: an infinite leg is no date", last, MergeCase::threeWay, {day(2020), future, day(2018)}, day(2018)},
        {"last: neither leg has a date", last, MergeCase::threeWay, {day(2020), none, none}, day(2020)},
        {"last, two-way: the leg", last, MergeCase::twoWay, {day(2020), day(2018)}, day(2018)},
        {"last, two-way: the leg has no date", last, MergeCase::twoWay, {day(2020), none}, day(2020)},
        {"last, twins", last, MergeCase::twins, {none, day(2018)}, day(2018)},
        {"last, single", last, MergeCase::single, {day(2018)}, day(2018)},
        {"earliest: the base counts", earliest, MergeCase::threeWay, {day(2015), day(2019), day(2021)}, day(2015)},
        {"earliest: a leg", earliest, MergeCase::threeWay, {day(2020), day(2019), day(2021)}, day(2019)},
        {"earliest: a base without a date", earliest, MergeCase::threeWay, {none, day(2019), day(2021)}, day(2019)},
        {"earliest: a date before all time is no date", earliest, MergeCase::threeWay, {day(2020), past, day(2021)},
         day(2020)},
        {"earliest, two-way", earliest, MergeCase::twoWay, {day(2020), day(2019)}, day(2019)},
        {"earliest, twins", earliest, MergeCase::twins, {day(2020), none}, day(2020)},
        {"earliest, single", earliest, MergeCase::single, {day(2020)}, day(2020)},
        {"nothing but missing dates", earliest, MergeCase::threeWay, {none, none, none}, none},
        {"credit last: the date of the merge", credit, MergeCase::threeWay, {day(2040), day(2041), day(2042)},
         day(2030, 6)},
        {"credit last, two-way", credit, MergeCase::twoWay, {day(2040), day(2041)}, day(2030, 6)},
        {"credit last, twins", credit, MergeCase::twins, {none, none}, day(2030, 6)},
        {"credit last, single", credit, MergeCase::single, {day(2040)}, day(2030, 6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ObjectSPtr> versions;
        for (const ptime& value : row.values)
            versions.push_back(date(row.type, value));
        ObjectSPtr merged;
        ASSERT_EQ(qv::ok, runMergeCase(row.mergeCase, fixture.subject, versions, merged));
        expectNewResult(versions, merged);
        const ptime& value = orvek::SmartDatePartial::downcast(merged)->value();
        // The second half accepts two missing dates, as in the row where nothing has a date,
        // without relying on how == treats not_a_date_time.
        EXPECT_TRUE(value == row.merged || (value.is_not_a_date_time() && row.merged.is_not_a_date_time()))
            << boost::posix_time::to_simple_string(value);
    }

    // Nobody to ask for the date of the merge.
    const orvek::MergeObjectsSubjectSPtr lonely = boost::make_shared<orvek::MergeObjectsSubject>();
    ObjectSPtr merged;
    // creditLast needs the time from an observer, and this subject has none. The merge then fails
    // with notFound rather than falling back to the version's own date, and `merged` stays empty.
    EXPECT_EQ(qv::notFound, date(credit, day(2000))->mergeSingle(lonely, merged));
    // Takes the report away so that TearDown() finds none.
    EXPECT_TRUE(qv::handleError());
    EXPECT_FALSE(merged);
}

ObjectSPtr plain(orvek::SmartPlainTextPartial::EType type, const std::string& text,
                 const std::string& parameter = "", const char* delimiter = nullptr) {
    orvek::SmartPlainTextPartial::Builder builder;
    builder.set_descriptor(gDescriptor).set_type(type).set_text(text).set_parameter(parameter);
    // Null leaves the builder's default delimiter in place; an empty string would be passed on as
    // a real delimiter.
    if (delimiter)
        builder.set_delimiter(delimiter);
    return builder.finalize();
}

// `description` joins two different legs in text order, whichever leg holds the smaller one, and
// ignores the base: legs "b" and "a" give "a / b". `legacy` keeps the base, so twins give an empty
// text. `recent` takes the leg that changed, or the smaller one if both did: base "A" with legs
// "C" and "B" gives "B".
TEST_F(SmartMergeTest, TextsFollowTheirRule) {
    typedef orvek::SmartPlainTextPartial::EType EType;
    // `principal` measures the legs against the parameter, not the base. With parameter "P", legs
    // "P" and "Q" give "Q", the one leg that left it; "R" and "Q" have both left it and give "P"
    // back. A single version is taken as it is, so "R" stays "R".
    const EType description = EType::description(), legacy = EType::legacy(), recent = EType::recent(),
                substitute = EType::substitute(), principal = EType::principal();
    struct Row {
        const char* name;
        EType type;
        MergeCase mergeCase;
        std::vector<std::string> texts;
        std::string parameter, merged;
        // The initializer lets the rows leave this member out; the one row that tests the
        // delimiter sets it.
        const char* leg1Delimiter = nullptr;
    } rows[] = {
        {"description: one leg's change joins both", description, MergeCase::threeWay, {"A", "A", "B"}, "", "A / B"},
        {"description: the smaller text first", description, MergeCase::threeWay, {"", "b", "a"}, "", "a / b"},
        {"description: equal legs once", description, MergeCase::threeWay, {"x", "B", "B"}, "", "B"},
        {"description: an empty leg gives the other", description, MergeCase::threeWay, {"x", "", "B"}, "", "B"},
        {"description: leg 1's delimiter", description, MergeCase::threeWay, {"", "a", "b"}, "", "a | b", " | "},
        {"description, twins", description, MergeCase::twins, {"B", "C"}, "", "B / C"},
        {"description, two-way: the leg", description, MergeCase::twoWay, {"A", "B"}, "", "B"},
        {"description, single", description, MergeCase::single, {"A"}, "", "A"},
        {"legacy: the base", legacy, MergeCase::threeWay, {"A", "B", "C"}, "", "A"},
        {"legacy, two-way: the base", legacy, MergeCase::twoWay, {"A", "B"}, "", "A"},
        {"legacy, twins: nothing", legacy, MergeCase::twins, {"B", "C"}, "", ""},
        {"recent: the leg that changed", recent, MergeCase::threeWay, {"A", "A", "B"}, "", "B"},
        {"recent: the base equals leg 2", recent, MergeCase::threeWay, {"A", "B", "A"}, "", "B"},
        {"recent: both changed, the smaller", recent, MergeCase::threeWay, {"A", "C", "B"}, "", "B"},
        {"recent, twins", recent, MergeCase::twins, {"B", "C"}, "", "B"},
        {"recent, twins with an empty leg", recent, MergeCase::twins, {"", "C"}, "", "C"},
        {"recent, two-way: the leg", recent, MergeCase::twoWay, {"A", "B"}, "", "B"},
        {"substitute: the parameter whatever the texts", substitute, MergeCase::threeWay, {"T", "T", "T"}, "P", "P"},
        {"substitute, twins", substitute, MergeCase::twins, {"T", "U"}, "P", "P"},
        {"substitute, single", substitute, MergeCase::single, {"T"}, "P", "P"},
        {"principal: a leg left the parameter", principal, MergeCase::threeWay, {"x", "P", "Q"}, "P", "Q"},
        {"principal: the other leg left it", principal, MergeCase::threeWay, {"x", "R", "P"}, "P", "R"},
        {"principal: both left it", principal, MergeCase::threeWay, {"x", "R", "Q"}, "P", "P"},
        {"principal, two-way", principal, MergeCase::twoWay, {"P", "Q"}, "P", "Q"},
        {"principal, twins", principal, MergeCase::twins, {"R", "Q"}, "P", "P"},
        {"principal, single", principal, MergeCase::single, {"R"}, "P", "R"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ObjectSPtr> versions;
        for (std::size_t i = 0; i < row.texts.size(); ++i) {
            // Leg 1 is the first version for twins and the second one otherwise, because a base
            // precedes it. In the row with " | " this puts the delimiter on "a" alone, so the
            // result "a | b" shows that the legs are joined with leg 1's delimiter.
            const bool leg1 = (row.mergeCase == MergeCase::twins && i == 0) || (row.mergeCase != MergeCase::twins && i == 1);
            versions.push_back(plain(row.type, row.texts[i], row.parameter, leg1 ? row.leg1Delimiter : nullptr));
        }
        ObjectSPtr merged;
        ASSERT_EQ(qv::ok, runMergeCase(row.mergeCase, fixture.subject, versions, merged));
        expectNewResult(versions, merged);
        const orvek::SmartPlainTextSPtr text = orvek::SmartPlainTextPartial::downcast(merged);
        EXPECT_EQ(row.merged, text->text());
        EXPECT_EQ(row.parameter, text->parameter());
        // The delimiter used for joining is not handed on: even the row joined with " | " yields a
        // result with the default one.
        EXPECT_EQ(" / ", text->delimiter());
    }
}

// For a single version its source decides: labelled base it yields its object, labelled leg2 it
// yields none. Twins have no base to take an object from and give an empty one.
TEST_F(SmartMergeTest, AWrappedObjectIsTheBasesOrNone) {
    const auto base = orvek::SmartObjectPartial::EType::base();
    const ObjectSPtr wrapped[] = {orvek_test::blob("b"), orvek_test::blob("l1"), orvek_test::blob("l2")};
    // The index into `wrapped` and the source are passed separately and have to match: 0 goes with
    // the base, 1 and 2 with the legs.
    const auto version = [&](int i, ObjectPartial::ESourceId source) {
        return orvek::SmartObjectFactory::create(source, gDescriptor, base, wrapped[i]);
    };
    const auto fromBase = ObjectPartial::ESourceId::base(), fromLeg1 = ObjectPartial::ESourceId::leg1(),
               fromLeg2 = ObjectPartial::ESourceId::leg2();
    struct Row {
        const char* name;
        MergeCase mergeCase;
        std::vector<ObjectSPtr> versions;
        ObjectSPtr merged;
    } rows[] = {
        {"three-way", MergeCase::threeWay, {version(0, fromBase), version(1, fromLeg1), version(2, fromLeg2)}, wrapped[0]},
        {"two-way", MergeCase::twoWay, {version(0, fromBase), version(2, fromLeg2)}, wrapped[0]},
        {"twins: no base takes part", MergeCase::twins, {version(1, fromLeg1), version(2, fromLeg2)}, ObjectSPtr()},
        {"single of the base", MergeCase::single, {version(0, fromBase)}, wrapped[0]},
        {"single of a leg", MergeCase::single, {version(2, fromLeg2)}, ObjectSPtr()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectSPtr merged;
        ASSERT_EQ(qv::ok, runMergeCase(row.mergeCase, fixture.subject, row.versions, merged));
        expectNewResult(row.versions, merged);
        // Compares pointers: the base's own wrapped object is handed on, not a copy of it.
        EXPECT_EQ(row.merged, orvek::SmartObjectPartial::downcast(merged)->object());
        EXPECT_FALSE(orvek::SmartObjectPartial::downcast(merged)->exist_timestamp());
    }
}

// A missing version answers null, versions that differ in kind, rule or parameter answer mismatch,
// and a rule the merge does not know answers impossible. In the impossible rows the versions agree
// with each other, so no mismatch can hide the unknown rule.
TEST_F(SmartMergeTest, VersionsMustShareKindRuleAndParameter) {
    typedef orvek::SmartPlainTextPartial::EType TextType;
    const auto credit = orvek::SmartNumberPartial::EType::creditRevision();
    struct Row {
        const char* name;
        qv::ECode code;
        MergeCase mergeCase;
        std::vector<ObjectSPtr> versions;
    } rows[] = {
        {"a missing leg", qv::null, MergeCase::threeWay, {number(credit, 1), number(credit, 1), ObjectSPtr()}},
        {"rules differ", qv::mismatch, MergeCase::twoWay,
         {number(credit, 1), number(orvek::SmartNumberPartial::EType::maximal(), 1)}},
        {"kinds differ", qv::mismatch, MergeCase::twins, {number(credit, 1), plain(TextType::legacy(), "x")}},
        {"parameters differ", qv::mismatch, MergeCase::threeWay,
         {plain(TextType::legacy(), "x", "p"), plain(TextType::legacy(), "x", "p"),
          plain(TextType::legacy(), "x", "q")}},
        {"a number without a rule", qv::impossible, MergeCase::single, {number(orvek::SmartNumberPartial::EType(), 1)}},
        {"a text without a rule", qv::impossible, MergeCase::twins, {plain(TextType(), "a"), plain(TextType(), "b")}},
        {"a text of rule 1", qv::impossible, MergeCase::single, {plain(TextType(1), "a")}},
        {"a date without a rule", qv::impossible, MergeCase::twoWay,
         {date(orvek::SmartDatePartial::EType(), day(2000)), date(orvek::SmartDatePartial::EType(), day(2001))}},
        {"an object without a rule", qv::impossible, MergeCase::single,
         {orvek::SmartObjectFactory::create(ObjectPartial::ESourceId::base(), gDescriptor,
                                            orvek::SmartObjectPartial::EType(), ObjectSPtr())}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectSPtr merged;
        // EXPECT rather than ASSERT lets the lines below still take the report when the code is
        // wrong.
        EXPECT_EQ(row.code, runMergeCase(row.mergeCase, fixture.subject, row.versions, merged));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        // These refusals are told apart by their code alone; the report carries no message.
        EXPECT_EQ("", report->messageStack());
        EXPECT_FALSE(merged);
    }
}

} // namespace smart_merge_test
