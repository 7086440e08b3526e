// A body merged as a sequence of block elements, written back: removals
// dropped or kept as tracked deletions, additions marked, and tables kept
// apart by an empty paragraph.

#include "docx/part/content_sequence_part-mixin.h"

#include "core/notifier/light_weak_notifier.h"
#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/tests/merge_options.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/object/sequence.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/merged_blob.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <vector>

namespace content_sequence_test {

using docxtest::Body;
using orvek::EMergeAction;
using orvek::EMergeSource;
typedef docx::ContentSequencePartMixin::ProviderNotifier Notifier;

// A kept block carries the action "no": the merge did nothing to it, so it is written without
// marks in either mode.
const EMergeAction kept = EMergeAction::no();
const EMergeAction added = EMergeAction::added();
const EMergeAction removed = EMergeAction::removed();

// Leg 1's metadata only; nothing for other sources.
class Provider : public orvek::IMetadataProvider {
public:
    qv::ECode obtainMetadata(const EMergeSource& source, orvek::ObjectSPtr& out) override {
        // The result is cleared first, so a source other than leg 1 gets success with a null
        // object. The row with an addition from leg 2 relies on that: the call does not fail,
        // there is just no author to name, and the block is written plain.
        out.reset();
        if (source == EMergeSource::leg1())
            out = docx::DocxMetadataPartial::Builder()
                      .set_author("Ann")
                      .set_modifiedDate(boost::posix_time::ptime(boost::gregorian::date(2012, 3, 4),
                                                                 boost::posix_time::hours(5)))
                      .finalize();
        return qv::ok;
    }
};

// Only the tracked-changes setting is spelled out, as "docx.merge.trackChanges=1" or "=0"; it
// decides whether a removal is dropped or kept as a deletion.
docx::MergeOptions sequenceConfiguration(bool trackChanges) {
    return docxtest::mergeOptions(std::string("docx.merge.trackChanges=") + (trackChanges ? "1" : "0"));
}

// One expected child of the input body and what the merge decided about it. Items pair with the
// children by position; the name does not select an element, it only checks that the table row and
// its markup agree.
struct Item {
    const char* name; // the element's local name in the input body
    EMergeAction action;
    EMergeSource source;
};

class ContentSequenceTest : public ::testing::Test {
protected:
    // The fixture keeps its own reference to the provider next to the notifier, so the provider
    // lives through the whole test whatever the notifier holds.
    void SetUp() override {
        notifier = boost::make_shared<Notifier>();
        provider = boost::make_shared<Provider>();
        ASSERT_EQ(qv::ok, notifier->subscribe(provider));
    }
    void TearDown() override {
        // Reading the report also clears it, so a test that expects a failure must take its
        // messages before it ends, or this check fails it. It also keeps a report from leaking
        // into the next test.
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    // The merged sequence of the input's children, one merged blob each.
    orvek::ObjectSPtr sequence(const Body& input, const std::vector<Item>& items) {
        std::vector<orvek::BlobSPtr> values;
        // The walk goes through the items and the body's children in step, so the input markup
        // must have no whitespace between blocks: a text node would take the place of an element
        // and fail the name check.
        xmlNode* node = input.root->children;
        for (const Item& item : items) {
            EXPECT_TRUE(node && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(item.name)));
            const orvek::BlobSPtr blob =
                orvek::XmlBlobPartial::Builder()
                    .set_xmlElement(xml::XmlElementFactory::create(node, input.doc, xml::XmlObject::borrowed))
                    .finalize();
            orvek::MergeDetail detail;
            // Action and source go into the merge detail around the blob, not into the markup, so
            // the input XML itself shows nothing of the decision.
            detail.set_action(item.action).set_source(item.source);
            values.push_back(orvek::MergedBlobPartial::Builder().set_blob(blob).set_detail(detail).finalize());
            node = node->next;
        }
        orvek::SequencePartial::Builder builder;
        builder.mutable_values()->swap(values);
        return builder.finalize();
    }

    // Writes the sequence under an empty body and gives its markup.
    std::string reform(const orvek::ObjectSPtr& merged, bool trackChanges, std::set<xml::XmlDocSPtr>& docs,
                       bool move = false) {
        options = sequenceConfiguration(trackChanges);
        const auto context = boost::make_shared<docx::DocxDocumentContext>(options);
        // The body starts empty, so the returned markup is exactly what the call wrote. The empty
        // paragraphs between tables and the tracked marks are therefore compared literally.
        Body output("");
        const qv::ECode code =
            docx::ContentSequencePartMixin::reformContentSequence(merged, notifier, context, output.root, docs, move);
        // On failure the messages are taken into the test output, which also clears the report, so
        // TearDown does not complain a second time about the same error.
        EXPECT_EQ(qv::ok, code) << docxtest::takeMessages();
        return output.inner();
    }

    docx::MergeOptions options;
    boost::shared_ptr<Notifier> notifier;
    boost::shared_ptr<Provider> provider;
};

const std::string P = "<w:p><w:r><w:t>a</w:t></w:r></w:p>";
const std::string T = "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
const std::string S = "<w:sectPr/>";
const std::string E = "<w:p/>";
// The leading space lets this follow the w:id attribute directly. The values are the ones Provider
// gives for leg 1: author Ann, and 4 March 2012 at 5 hours, written as 2012-03-04T05:00:00.
const std::string theAuthorship = " w:author=\"Ann\" w:date=\"2012-03-04T05:00:00\"";

// Each row pairs the input blocks with one item each and gives the exact markup expected. A
// tracked paragraph takes two ids, one for its paragraph mark and one around its runs, so two
// added paragraphs use 1 and 2, then 3 and 4. Tables are separated by what ends up adjacent in the
// output: dropping the paragraph in T P T gives T E T, while dropping the first table in P T T
// leaves P T with nothing to separate.
TEST_F(ContentSequenceTest, WritesKeptAddedAndRemovedBlocks) {
    const struct {
        const char* name;
        std::string input;
        std::vector<Item> items;
        bool trackChanges;
        std::string output;
    } rows[] = {
        {"tables that meet get an empty paragraph between them", P + T + T,
         {{"p", kept, {}}, {"tbl", kept, {}}, {"tbl", kept, {}}}, false, P + T + E + T},
        {"a removal is dropped, and tables it separated are kept apart", T + P + T,
         {{"tbl", kept, {}}, {"p", removed, EMergeSource::leg1()}, {"tbl", kept, {}}}, false, T + E + T},
        {"a dropped table leaves no empty paragraph", P + T + T,
         {{"p", kept, {}}, {"tbl", removed, EMergeSource::leg1()}, {"tbl", kept, {}}}, false, P + T},
        {"without tracked changes an addition is written plain", P + P,
         {{"p", kept, {}}, {"p", added, EMergeSource::leg1()}}, false, P + P},
        {"tracked: an added paragraph is marked, ids rising in document order", P + P,
         {{"p", added, EMergeSource::leg1()}, {"p", added, EMergeSource::leg1()}}, true,
         "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\"" + theAuthorship + "/></w:rPr></w:pPr><w:ins w:id=\"2\"" + theAuthorship +
             "><w:r><w:t>a</w:t></w:r></w:ins></w:p><w:p><w:pPr><w:rPr><w:ins w:id=\"3\"" + theAuthorship +
             "/></w:rPr></w:pPr><w:ins w:id=\"4\"" + theAuthorship + "><w:r><w:t>a</w:t></w:r></w:ins></w:p>"},
        {"tracked: a removed paragraph stays, deleted", P,
         {{"p", removed, EMergeSource::leg1()}}, true,
         "<w:p><w:pPr><w:rPr><w:del w:id=\"1\"" + theAuthorship + "/></w:rPr></w:pPr><w:del w:id=\"2\"" + theAuthorship +
             "><w:r><w:delText>a</w:delText></w:r></w:del></w:p>"},
        {"tracked: a removed element that cannot carry marks is dropped", P + S,
         {{"p", kept, {}}, {"sectPr", removed, EMergeSource::leg1()}}, true, P},
        {"tracked: without metadata of its source an addition is written plain", P,
         {{"p", added, EMergeSource::leg2()}}, true, P},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Copying and moving must give the same output. The input is parsed anew for each pass,
        // because a move takes its blocks out of the tree.
        for (const bool move : {false, true}) {
            SCOPED_TRACE(move ? "moved" : "copied");
            const Body input(row.input);
            std::set<xml::XmlDocSPtr> docs;
            EXPECT_EQ(row.output, reform(sequence(input, row.items), row.trackChanges, docs, move));
            // The input's document must be handed back in the set in both modes. As it is a set,
            // several blocks from one document still count once.
            EXPECT_EQ(1u, docs.count(input.doc));
            if (!move) {
                EXPECT_EQ(row.input, input.inner()) << "the input is copied, not changed";
            }
        }
    }
}

TEST_F(ContentSequenceTest, MovedBlocksLeaveTheInputAndABlockGivenTwiceIsWrittenTwice) {
    const Body input(P + T + P);
    // The last paragraph is removed with a default source. Without tracked changes no author is
    // needed, so it is simply dropped.
    const orvek::ObjectSPtr merged = sequence(input, {{"p", kept, {}}, {"tbl", kept, {}}, {"p", removed, {}}});
    // The table a second time, as one value may stand twice in a result.
    std::vector<orvek::BlobSPtr> values = orvek::SequencePartial::downcast(merged)->values();
    // The values are now P, T, the removed P and T again, where both tables are the same blob and
    // so the same node. A node can stand in only one place in a tree, so after the first is moved
    // the second cannot be a move of the same node. With the paragraph dropped the tables meet,
    // which gives P T E T.
    values.push_back(values[1]);
    orvek::SequencePartial::Builder twice;
    twice.mutable_values()->swap(values);
    std::set<xml::XmlDocSPtr> docs;
    EXPECT_EQ(P + T + E + T, reform(twice.finalize(), false, docs, true));
    EXPECT_EQ(P, input.inner()) << "the dropped paragraph alone stays in the input";
}

// The values are plain XML blobs without a merge detail, so there is no action to apply. Even with
// tracked changes on, no marks may appear.
TEST_F(ContentSequenceTest, AnUnchangedSequenceOfPlainBlobsIsWrittenAsIs) {
    const Body input(P + T);
    orvek::SequencePartial::Builder builder;
    for (xmlNode* node = input.root->children; node; node = node->next)
        builder.mutable_values()->push_back(
            orvek::XmlBlobPartial::Builder()
                .set_xmlElement(xml::XmlElementFactory::create(node, input.doc, xml::XmlObject::borrowed))
                .finalize());
    std::set<xml::XmlDocSPtr> docs;
    EXPECT_EQ(P + T, reform(builder.finalize(), true, docs));
}

TEST_F(ContentSequenceTest, RefusesWhatItCannotWriteUnder) {
    const Body input(P);
    const orvek::ObjectSPtr merged = sequence(input, {{"p", kept, {}}});
    const auto context = boost::make_shared<docx::DocxDocumentContext>(sequenceConfiguration(false));
    // This root has a default namespace of its own and declares no "w" prefix, so there is no
    // namespace in which to write block elements or marks.
    const xml::XmlDocSPtr foreign = xmltest::parse("<body xmlns='urn:other'/>");
    std::set<xml::XmlDocSPtr> docs;
    const struct {
        const char* name;
        orvek::ObjectSPtr sequence;
        xmlNode* parent;
        const char* message;
    } rows[] = {
        {"no sequence", orvek::ObjectSPtr(), input.root, ""},
        {"no parent", merged, nullptr, ""},
        {"a root without the w namespace", merged, xmltest::root(foreign), "no w namespace found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The result code is null in all three rows; only the message tells them apart. A missing
        // sequence or parent leaves no message, while the missing namespace is named.
        EXPECT_EQ(qv::null, docx::ContentSequencePartMixin::reformContentSequence(row.sequence, notifier, context,
                                                                                   row.parent, docs, false));
        // Taking the messages also clears the report, so the next row starts without one and
        // TearDown finds nothing left.
        EXPECT_EQ(row.message, docxtest::takeMessages());
    }
}

} // namespace content_sequence_test
