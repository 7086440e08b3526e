// Word-processing metadata: its group form, the twin merge of both legs,
// the author and date texts of marks and the lookup through the provider.

#include "docx/object/docx_metadata.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "orvek/algorithm/tests/collection_fakes.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/object/group.h"
#include "orvek/object/set.h"
#include "orvek/object/smarts/smart_date.h"
#include "orvek/object/smarts/smart_plain_text.h"
#include "orvek/results/merge_source.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace docx_metadata_test {

using boost::posix_time::ptime;

// The times it builds fall on a whole hour: at(2012, 3, 4, 5) is 4 March 2012, 05:00:00. Tests
// that need seconds or a fraction add a duration to the result.
ptime at(int year, int month, int day, int hour) {
    return ptime(boost::gregorian::date(year, month, day), boost::posix_time::hours(hour));
}

// Calls all three setters whatever the arguments are, so an empty string or a default ptime still
// goes through its setter. Tests that need a field left unset use the Builder directly.
docx::DocxMetadataSPtr metadata(const std::string& author, const ptime& when, const std::string& revision) {
    return docx::DocxMetadataPartial::Builder()
        .set_author(author)
        .set_modifiedDate(when)
        .set_documentRevision(revision)
        .finalize();
}

class DocxMetadataTest : public ::testing::Test {
protected:
    // A test that provokes a failure has to clear the pending report itself, since one still
    // pending at this point fails the test.
    void TearDown() override {
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
        // Groups wait for the memory manager, which drops what is still
        // queued when it finishes: release them now.
        if (orvek::gMemoryManager)
            orvek::gMemoryManager->drain();
    }
};

// The group holds its values by position: date at 0, author at 1, revision at 2. The test reads
// them one by one, then converts the same group back, so both directions have to agree on that
// order.
TEST_F(DocxMetadataTest, BuilderFieldsAndTheGroupForm) {
    const docx::DocxMetadataSPtr empty = docx::DocxMetadataPartial::Builder().finalize();
    EXPECT_FALSE(empty->exist_author() || empty->exist_modifiedDate() || empty->exist_documentRevision());
    // Even with no field set the object carries the in-process id of the OOXML metadata type, so
    // the runtime id alone does not tell the two apart.
    EXPECT_EQ(ooxml::OoxmlMetadataPartial::staticInprocId(), empty->runtimeInprocId());

    const auto input = metadata("Ann", at(2012, 3, 4, 5), "R1");
    orvek::GroupSPtr group;
    ASSERT_EQ(qv::ok, input->convertToGroup(group));
    EXPECT_FALSE(group->descriptor());
    EXPECT_FALSE(group->exist_source());
    ASSERT_EQ(3u, group->values().size());
    const auto date = orvek::SmartDatePartial::downcast(group->values()[0]);
    EXPECT_EQ(orvek::SmartDatePartial::EType::last(), date->type());
    EXPECT_EQ(at(2012, 3, 4, 5), date->value());
    EXPECT_EQ("Ann", orvek::SmartPlainTextPartial::downcast(group->values()[1])->text());
    EXPECT_EQ("R1", orvek::SmartPlainTextPartial::downcast(group->values()[2])->text());
    // Author and revision are both plain texts in the group. The type is checked as well, because
    // the text "R1" alone would not show that it was stored as a description.
    EXPECT_EQ(orvek::SmartPlainTextPartial::EType::description(),
              orvek::SmartPlainTextPartial::downcast(group->values()[2])->type());

    docx::DocxMetadataSPtr back;
    ASSERT_EQ(qv::ok, docx::DocxMetadata::convertFromGroup(group, back));
    EXPECT_EQ("Ann", back->author());
    EXPECT_EQ(at(2012, 3, 4, 5), back->modifiedDate());
    EXPECT_EQ("R1", back->documentRevision());

    // Unset fields give the default values.
    ASSERT_EQ(qv::ok, empty->convertToGroup(group));
    // group and back still hold "Ann" and the 2012 date from the first round. The checks below
    // therefore also show that both conversions replace what their output held.
    ASSERT_EQ(qv::ok, docx::DocxMetadata::convertFromGroup(group, back));
    EXPECT_TRUE(back->modifiedDate().is_not_a_date_time());
    EXPECT_EQ("", back->author());
}

// The shapetypes carry a mark of their own: setting them marks none of the
// package fields, and the package setters, in a chain with them, mark none
// of theirs.
TEST_F(DocxMetadataTest, ShapetypesAreMarkedApart) {
    const orvek::SetSPtr shapetypes = orvek::SetPartial::Builder().finalize();
    const docx::DocxMetadataSPtr only = docx::DocxMetadataPartial::Builder().set_shapetypes(shapetypes).finalize();
    EXPECT_TRUE(only->exist_shapetypes());
    // Compares addresses: the object hands out the very set it was given, not an equal copy.
    EXPECT_EQ(shapetypes.get(), only->shapetypes().get());
    EXPECT_FALSE(only->exist_author() || only->exist_modifiedDate() || only->exist_documentRevision());

    const docx::DocxMetadataSPtr without = metadata("Ann", at(2012, 3, 4, 5), "R1");
    EXPECT_FALSE(without->exist_shapetypes());
    // The getter of an unset field gives a null pointer, so callers can test the pointer without
    // asking exist_shapetypes first.
    EXPECT_FALSE(without->shapetypes());

    const docx::DocxMetadataSPtr both = docx::DocxMetadataPartial::Builder()
                                            .set_author("Ann")
                                            .set_shapetypes(shapetypes)
                                            .set_documentRevision("R1")
                                            .finalize();
    EXPECT_TRUE(both->exist_author() && both->exist_documentRevision() && both->exist_shapetypes());
    EXPECT_FALSE(both->exist_modifiedDate());
}

// Both bad groups are built from the values of a good one, so only their number or their order can
// cause the refusal: two values instead of three, then the author in front of the date.
TEST_F(DocxMetadataTest, GroupsOfAnotherFormAreRefused) {
    orvek::GroupSPtr full;
    // The revision is empty here, yet values()[2] is read below: an empty text still takes its
    // place in the group.
    ASSERT_EQ(qv::ok, metadata("Ann", at(2012, 3, 4, 5), "")->convertToGroup(full));
    orvek::Group::Builder twoValues;
    twoValues.set_values({full->values()[0], full->values()[1]});
    orvek::Group::Builder swapped;
    swapped.set_values({full->values()[1], full->values()[0], full->values()[2]});
    for (const orvek::GroupSPtr& group : {twoValues.finalize(), swapped.finalize()}) {
        docx::DocxMetadataSPtr out;
        EXPECT_EQ(qv::unrecognized, docx::DocxMetadata::convertFromGroup(group, out));
        EXPECT_FALSE(out);
        // Cleared on each pass, because the refusal leaves a report that TearDown would count.
        qv::resetError();
    }
}

// Equal texts appear once, and a text missing on one leg is taken from the other. Different texts
// are joined with " / ", but not as leg 1 then leg 2: leg 1 has "Bob" and "R2", and the results
// are "Ann / Bob" and "R1 / R2".
TEST_F(DocxMetadataTest, TwinMergeTakesTheLaterDateAndJoinsDifferentTexts) {
    orvek_test::ScriptedSubject fixture;
    const struct {
        const char* name;
        docx::DocxMetadataSPtr leg1, leg2;
        ptime date;
        const char* author;
        const char* revision;
    } rows[] = {
        {"equal legs", metadata("Ann", at(2012, 3, 4, 5), "R1"), metadata("Ann", at(2012, 3, 4, 5), "R1"),
         at(2012, 3, 4, 5), "Ann", "R1"},
        {"different legs", metadata("Bob", at(2012, 3, 4, 5), "R2"), metadata("Ann", at(2013, 1, 1, 0), "R1"),
         at(2013, 1, 1, 0), "Ann / Bob", "R1 / R2"},
        {"one leg without date or revision", metadata("Ann", ptime(), ""), metadata("Ann", at(2011, 1, 1, 0), "R2"),
         at(2011, 1, 1, 0), "Ann", "R2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        orvek::ObjectSPtr merged;
        ASSERT_EQ(qv::ok, row.leg1->mergeTwins(fixture.subject, row.leg2, merged));
        // mergeTwins hands back a general object. The cast gives null for another type, so it is
        // asserted before the fields are read.
        const auto result = boost::dynamic_pointer_cast<docx::DocxMetadata>(merged);
        ASSERT_TRUE(result);
        EXPECT_EQ(row.date, result->modifiedDate());
        EXPECT_EQ(row.author, result->author());
        EXPECT_EQ(row.revision, result->documentRevision());
    }
    orvek::ObjectSPtr merged;
    // A twin that is not metadata is refused with an error code; it is not treated as a missing
    // leg.
    EXPECT_EQ(qv::null, rows[0].leg1->mergeTwins(fixture.subject, orvek_test::blob("x"), merged));
    qv::resetError();
}

// The space belongs to the revision: "Ann" and "R1" give "Ann R1", and "Ann" without a revision
// has no trailing space. With an empty author the space stays in front, as in " R1".
TEST_F(DocxMetadataTest, AuthorAndDateTextsOfMarks) {
    const struct {
        const char* author;
        const char* revision;
        const char* text;
    } authors[] = {{"Ann", "R1", "Ann R1"}, {"Ann", "", "Ann"}, {"unknown author", "", "unknown author"},
                   {"", "R1", " R1"}};
    for (const auto& row : authors) {
        std::string text;
        ASSERT_EQ(qv::ok, metadata(row.author, ptime(), row.revision)->authorString(text));
        EXPECT_EQ(row.text, text);
    }

    // A fraction is written only when there is one, and then with six digits: adding 250 ms to
    // 05:00:06 gives 05:00:06.250000. The special values of ptime, not a date and both infinities,
    // have no date text and give an empty string.
    const ptime whole = at(2012, 3, 4, 5) + boost::posix_time::seconds(6);
    EXPECT_EQ("2012-03-04T05:00:06", metadata("", whole, "")->markDate());
    EXPECT_EQ("2012-03-04T05:00:06.250000", docx::DocxMetadata::markDate(whole + boost::posix_time::millisec(250)));
    EXPECT_EQ("", docx::DocxMetadata::markDate(ptime()));
    EXPECT_EQ("", docx::DocxMetadata::markDate(ptime(boost::posix_time::pos_infin)));
    EXPECT_EQ("", docx::DocxMetadata::markDate(ptime(boost::posix_time::neg_infin)));
}

// Answers as the merge project does: nothing for all and multiple, leg 1's
// metadata for leg 1, a failure for anything else.
class Provider : public orvek::IMetadataProvider {
public:
    // Declared as a general object so that a test can also supply something that is not metadata.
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
        // The test below looks for this text in the report, so the two have to change together.
        return QV_FAIL(qv::impossible, "unsupported source meta data");
    }
};

// Goes from no notifier, to a notifier without subscribers, to one with a provider. The first two
// are no errors: obtain returns qv::ok and leaves out null.
TEST_F(DocxMetadataTest, ObtainAsksTheProvider) {
    typedef docx::DocxMetadata::ProviderNotifier Notifier;
    // out starts with an object in it, so the null expected after the call shows that obtain
    // cleared it.
    docx::DocxMetadataSPtr out = metadata("stale", ptime(), "");
    ASSERT_EQ(qv::ok, docx::DocxMetadata::obtain(boost::shared_ptr<Notifier>(), orvek::EMergeSource::leg1(), out));
    EXPECT_FALSE(out) << "no provider";

    const auto notifier = boost::make_shared<Notifier>();
    ASSERT_EQ(qv::ok, docx::DocxMetadata::obtain(notifier, orvek::EMergeSource::leg1(), out));
    EXPECT_FALSE(out) << "nobody subscribed";

    const auto provider = boost::make_shared<Provider>();
    provider->leg1 = metadata("Ann", ptime(), "R1");
    ASSERT_EQ(qv::ok, notifier->subscribe(provider));
    for (const auto source : {orvek::EMergeSource::all(), orvek::EMergeSource::multiple()}) {
        // Filled again on each pass, because the pass before has left out null and the check would
        // otherwise prove nothing.
        out = metadata("stale", ptime(), "");
        ASSERT_EQ(qv::ok, docx::DocxMetadata::obtain(notifier, source, out));
        EXPECT_FALSE(out);
    }
    ASSERT_EQ(qv::ok, docx::DocxMetadata::obtain(notifier, orvek::EMergeSource::leg1(), out));
    EXPECT_EQ(provider->leg1, out);

    // 9 matches none of the sources the provider knows, so its last branch fails. The same code,
    // qv::impossible, has to come back through the notifier and obtain.
    EXPECT_EQ(qv::impossible, docx::DocxMetadata::obtain(notifier, orvek::EMergeSource(9), out));
    // Taken before the next failing call, so the message searched is the one of the provider.
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->messageStack().find("unsupported source meta data")) << report->messageStack();

    // An answer of the wrong type is an error, unlike a null answer, which the loop above accepts
    // with qv::ok.
    provider->leg1 = orvek_test::blob("not metadata");
    EXPECT_EQ(qv::null, docx::DocxMetadata::obtain(notifier, orvek::EMergeSource::leg1(), out));
    qv::resetError();
}

} // namespace docx_metadata_test
