// Presentation metadata: the twin merge of both legs, the group form and
// its refusals, the author string of conflict comments and the lookup
// through the provider.

#include "pptx/object/pptx_metadata.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "orvek/algorithm/tests/collection_fakes.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/object/group.h"
#include "orvek/results/merge_source.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace pptx_metadata_test {

using boost::posix_time::ptime;

// Minutes and seconds default to zero, so at(2012, 1, 5, 14) is 14:00:00 on 5 January 2012.
ptime at(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return ptime(boost::gregorian::date(year, month, day),
                 boost::posix_time::hours(hour) + boost::posix_time::minutes(minute) +
                     boost::posix_time::seconds(second));
}

pptx::PptxMetadataSPtr metadata(const std::string& author, const ptime& when, const std::string& revision) {
    return pptx::PptxMetadataPartial::Builder()
        .set_author(author)
        .set_modifiedDate(when)
        .set_documentRevision(revision)
        .finalize();
}

class PptxMetadataTest : public ::testing::Test {
protected:
    // Runs after each test, so a test that provokes a failure on purpose has to call resetError
    // before it ends, or it fails here.
    void TearDown() override {
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
        // Groups wait for the memory manager: release them now.
        if (orvek::gMemoryManager) {
            EXPECT_EQ(qv::ok, orvek::gMemoryManager->free(0));
        }
    }
};

TEST_F(PptxMetadataTest, TwinMergeTakesTheLaterDateAndJoinsDifferentTexts) {
    orvek_test::ScriptedSubject fixture;
    // The second row puts B on leg 1 and A on leg 2 and still expects "A / B": the order comes
    // from the texts, not from the legs, while the date is leg 1's because it is the later one.
    // The third row pairs an empty author and a default ptime, which is not-a-date-time, with set
    // values: the set value wins alone, without a separator. Equal texts are not joined, so "R"
    // and "R" stay "R".
    const struct {
        const char* name;
        pptx::PptxMetadataSPtr leg1, leg2;
        ptime date;
        const char* author;
        const char* revision;
    } rows[] = {
        {"authors A and B, one revision", metadata("A", at(2012, 1, 5, 14), "R"), metadata("B", at(2013, 2, 1, 9), "R"),
         at(2013, 2, 1, 9), "A / B", "R"},
        {"the smaller text first", metadata("B", at(2013, 2, 1, 9), "R2"), metadata("A", at(2012, 1, 5, 14), "R1"),
         at(2013, 2, 1, 9), "A / B", "R1 / R2"},
        {"an empty author gives way", metadata("", at(2012, 1, 5, 14), "R"), metadata("B", ptime(), "R"),
         at(2012, 1, 5, 14), "B", "R"},
        {"equal legs", metadata("A", at(2012, 1, 5, 14), "R"), metadata("A", at(2012, 1, 5, 14), "R"),
         at(2012, 1, 5, 14), "A", "R"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        orvek::ObjectSPtr merged;
        ASSERT_EQ(qv::ok, row.leg1->mergeTwins(fixture.subject, row.leg2, merged));
        // The merge hands out a general object; the cast proves that it is presentation metadata
        // again and not just its base class.
        const auto result = boost::dynamic_pointer_cast<pptx::PptxMetadata>(merged);
        ASSERT_TRUE(result);
        EXPECT_EQ(row.date, result->modifiedDate());
        EXPECT_EQ(row.author, result->author());
        EXPECT_EQ(row.revision, result->documentRevision());
    }
    orvek::ObjectSPtr merged;
    // A twin of another type is refused with qv::null, and the result pointer stays empty.
    EXPECT_EQ(qv::null, rows[0].leg1->mergeTwins(fixture.subject, orvek_test::blob("x"), merged));
    EXPECT_FALSE(merged);
    qv::resetError();
}

TEST_F(PptxMetadataTest, GroupFormRoundTripsAndOtherFormsAreRefused) {
    orvek::GroupSPtr group;
    ASSERT_EQ(qv::ok, metadata("A", at(2012, 1, 5, 14), "R7")->convertToGroup(group));
    EXPECT_FALSE(group->descriptor());
    // Count and order are part of the form: convertFromGroup gets no descriptor to tell the values
    // apart, so the refusals below depend on both.
    ASSERT_EQ(3u, group->values().size());
    pptx::PptxMetadataSPtr back;
    ASSERT_EQ(qv::ok, pptx::PptxMetadata::convertFromGroup(group, back));
    EXPECT_EQ("A", back->author());
    EXPECT_EQ(at(2012, 1, 5, 14), back->modifiedDate());
    EXPECT_EQ("R7", back->documentRevision());

    const auto& v = group->values();
    // Three wrong forms made from valid values: one too few, one too many (the last value twice),
    // and the right count with the first two exchanged. The values themselves are good, so only
    // the shape of the group can cause the refusal.
    orvek::Group::Builder two, four, swapped;
    two.set_values({v[0], v[1]});
    four.set_values({v[0], v[1], v[2], v[2]});
    swapped.set_values({v[1], v[0], v[2]});
    for (const orvek::GroupSPtr& other : {two.finalize(), four.finalize(), swapped.finalize()}) {
        pptx::PptxMetadataSPtr out;
        EXPECT_EQ(qv::unexpected, pptx::PptxMetadata::convertFromGroup(other, out));
        EXPECT_FALSE(out);
        qv::resetError();
    }
}

TEST_F(PptxMetadataTest, AuthorStringNamesRevisionAuthorAndDate) {
    // The second row adds half a second: Boost prints a fraction only when there is one, here as
    // ".500000". The third shows that markup characters pass through unescaped and that an empty
    // revision leaves the leading space. The last has no field set, so two spaces stand where the
    // author would be.
    const struct {
        pptx::PptxMetadataSPtr input;
        const char* text;
    } rows[] = {
        {metadata("A", at(2012, 1, 5, 14, 3, 27), "R7"), "R7 (modified by A on 2012-Jan-05 14:03:27)"},
        {metadata("A", at(2012, 1, 5, 14, 3, 27) + boost::posix_time::millisec(500), "R7"),
         "R7 (modified by A on 2012-Jan-05 14:03:27.500000)"},
        {metadata("A <&>", ptime(), ""), " (modified by A <&> on not-a-date-time)"},
        {pptx::PptxMetadataPartial::Builder().finalize(), " (modified by  on not-a-date-time)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::string text;
        ASSERT_EQ(qv::ok, row.input->authorString(text));
        EXPECT_EQ(row.text, text);
    }
}

// Answers as the merge project does: nothing for all and multiple, leg 1's
// metadata for leg 1, a failure for anything else.
class Provider : public orvek::IMetadataProvider {
public:
    // Held as a general object, so that a test can also plant something that is no metadata.
    orvek::ObjectSPtr leg1;
    qv::ECode obtainMetadata(const orvek::EMergeSource& source, orvek::ObjectSPtr& out) override {
        if (source == orvek::EMergeSource::all() || source == orvek::EMergeSource::multiple()) {
            out.reset();
            return qv::ok;
        }
        if (source == orvek::EMergeSource::leg1()) {
            out = leg1;
            return qv::ok;
        }
        return QV_FAIL(qv::impossible, "unsupported source meta data");
    }
};

TEST_F(PptxMetadataTest, ObtainAsksTheProvider) {
    typedef pptx::PptxMetadata::ProviderNotifier Notifier;
    const auto notifier = boost::make_shared<Notifier>();
    const auto provider = boost::make_shared<Provider>();
    provider->leg1 = metadata("A", ptime(), "R1");
    ASSERT_EQ(qv::ok, notifier->subscribe(provider));

    for (const auto source : {orvek::EMergeSource::all(), orvek::EMergeSource::multiple()}) {
        // Starts with old metadata, because an empty pointer could not show that obtain clears it
        // when the provider answers nothing.
        pptx::PptxMetadataSPtr out = metadata("stale", ptime(), "");
        ASSERT_EQ(qv::ok, pptx::PptxMetadata::obtain(notifier, source, out));
        EXPECT_FALSE(out);
    }
    pptx::PptxMetadataSPtr out;
    ASSERT_EQ(qv::ok, pptx::PptxMetadata::obtain(notifier, orvek::EMergeSource::leg1(), out));
    // Compares pointers: obtain hands out the provider's own object, not a copy.
    EXPECT_EQ(provider->leg1, out);

    // This source equals none of the three the fake knows, so it reaches the failure at the end of
    // obtainMetadata.
    EXPECT_EQ(qv::impossible, pptx::PptxMetadata::obtain(notifier, orvek::EMergeSource(9), out));
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    // The provider's message must still be in the stack: obtain passes the failure on and does not
    // replace it with its own.
    EXPECT_NE(std::string::npos, report->messageStack().find("unsupported source meta data"));

    // The provider succeeds here, but with an object of the wrong type. The failing cast in obtain
    // gives both the qv::null and the empty out.
    provider->leg1 = orvek_test::blob("not metadata");
    EXPECT_EQ(qv::null, pptx::PptxMetadata::obtain(notifier, orvek::EMergeSource::leg1(), out));
    EXPECT_FALSE(out);
    qv::resetError();
}

} // namespace pptx_metadata_test
