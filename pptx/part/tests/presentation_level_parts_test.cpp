// The presentation properties and table styles parts merged three ways,
// and the bookkeeping of conflict comments: authors and comment parts.

#include "pptx/part/comment_authors_part.h"
#include "pptx/part/comment_part.h"
#include "pptx/part/conflict_comments-mixin.h"
#include "pptx/part/presentation_part.h"
#include "pptx/part/presentation_properties_part.h"

#include "core/xml/xml_element.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/part/part.h"
#include "orvek/object/complex_blob.h"
#include "orvek/results/merged_blob.h"
#include "open_xml/part/ooxml_part.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/agency/time_merge_agency.h"
#include "pptx/configuration/pptx_document_context.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace presentation_level_parts_test {

using pptx::Comment;
using pptx::CommentAuthor;
using pptx::ConflictCommentsMixin;
using pptx::PresentationPropertiesPart;
using pptx::TableStylesPart;

// Tests parts that concern the presentation as a whole. The first two tests run a three-way merge
// of base, leg1 and leg2 texts through ooxmltest::mergePart and compare the order of the merged
// children. The others follow conflict comments: addConflictComments and addCommentToSlide queue
// them in the document context, and addCommentsToDocumentParts later turns the queue into comment
// parts, an authors part and relationships. Queueing must therefore come first, and the written
// parts have to include the slides that the queue names.
const char theP[] = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char theA[] = "http://schemas.openxmlformats.org/drawingml/2006/main";

// The local names of the root's element children, with the attribute's
// value after "=" where given and present.
std::string childNames(const std::string& text, const char* attribute = nullptr) {
    // Text that does not parse gives an empty result here, not a crash, so the comparison in the
    // test fails with a readable difference.
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    std::string found;
    for (xmlNode* node = doc ? xmlDocGetRootElement(doc.get())->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        found += (found.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(node->name));
        // xmlGetProp returns a copy that the caller must free; it is null when the attribute is
        // absent, and then just the element's name is added. With styleId, two styles read as
        // "tblStyle={A} tblStyle={M}".
        xmlChar* value = attribute ? xmlGetProp(node, BAD_CAST attribute) : nullptr;
        if (value)
            found += "=" + std::string(reinterpret_cast<const char*>(value));
        xmlFree(value);
    }
    return found;
}

// Wraps each of the three child lists in a presentationPr root and merges them; index 0 is the
// base, 1 and 2 are the legs. The second callback casts the handler to the type that the first one
// creates, so the two must be changed together.
ooxmltest::PartMerge mergeProperties(const std::string (&children)[3]) {
    std::string texts[3];
    for (int i = 0; i < 3; ++i)
        texts[i] = std::string("<p:presentationPr xmlns:p='") + theP + "'>" + children[i] + "</p:presentationPr>";
    return ooxmltest::mergePart(
        PresentationPropertiesPart::thePath->value(), PresentationPropertiesPart::theContentType->value(), texts,
        [](const orvek::DocumentSPtr& d) {
            return boost::make_shared<PresentationPropertiesPart>(d, ooxml::RelationshipPartSPtr());
        },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<PresentationPropertiesPart&>(handler).explain(part, out);
        });
}

// Children in any order, some added by one leg, are written in the
// schema's order; a child the schema does not know fails the pack.
TEST(PresentationLevelPartsTest, PropertiesAreWrittenInSchemaOrder) {
    // In the first row leg1 adds webPr, and leg2 adds clrMru and htmlPubPr. None of the inputs is
    // in the expected order, so the result cannot come from copying one of them. In the second row
    // leg2 brings in p:other, which has no place in the order.
    const struct {
        const char* name;
        std::string children[3];
        qv::ECode code;
        const char* written;
    } rows[] = {
        {"reordered and added",
         {"<p:extLst/><p:showPr/><p:prnPr/>", "<p:extLst/><p:webPr/><p:showPr/><p:prnPr/>",
          "<p:clrMru/><p:extLst/><p:htmlPubPr/><p:showPr/><p:prnPr/>"},
         qv::ok,
         "prnPr htmlPubPr webPr showPr clrMru extLst"},
        {"unknown child", {"<p:showPr/>", "<p:showPr loop='1'/>", "<p:showPr/><p:other/>"}, qv::notFound, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ooxmltest::PartMerge merged = mergeProperties(row.children);
        EXPECT_EQ(row.code, merged.code) << merged.report;
        // The failing row has no merged text worth comparing; its error code is the whole check.
        if (row.code == qv::ok) {
            EXPECT_EQ(row.written, childNames(merged.text));
        }
    }
}

// The default table style of the input saved last; the styles of both legs,
// ordered by id.
TEST(PresentationLevelPartsTest, TableStylesMergeByIdWithTheNewestDefault) {
    // The agency decides by save time. Leg1 is saved two hours after the base and leg2 one hour
    // after it, so leg1 is the newest input.
    const auto agency = boost::make_shared<orvek::TimeMergeAgency>();
    const boost::posix_time::ptime day(boost::gregorian::date(2024, 5, 1));
    agency->setSourceTime(orvek::ObjectPartial::ESourceId::base(), day);
    agency->setSourceTime(orvek::ObjectPartial::ESourceId::leg1(), day + boost::posix_time::hours(2));
    agency->setSourceTime(orvek::ObjectPartial::ESourceId::leg2(), day + boost::posix_time::hours(1));
    const auto list = [](const std::string& def, const std::string& styles) {
        return std::string("<a:tblStyleLst xmlns:a='") + theA + "' def='" + def + "'>" + styles + "</a:tblStyleLst>";
    };
    // Style {M} is in all three inputs, {Z} only in leg1 and {A} only in leg2. The union ordered
    // by id is {A}, {M}, {Z}, although neither leg holds that sequence.
    const std::string texts[3] = {list("{B}", "<a:tblStyle styleId='{M}'/>"),
                                  list("{ONE}", "<a:tblStyle styleId='{M}'/><a:tblStyle styleId='{Z}'/>"),
                                  list("{TWO}", "<a:tblStyle styleId='{A}'/><a:tblStyle styleId='{M}'/>")};
    // The same agency goes to the part handler and to the merge, so both work from the save times
    // set above.
    const ooxmltest::PartMerge merged = ooxmltest::mergePart(
        TableStylesPart::thePath->value(), TableStylesPart::theContentType->value(), texts,
        [agency](const orvek::DocumentSPtr& d) {
            return boost::make_shared<TableStylesPart>(d, agency, ooxml::RelationshipPartSPtr());
        },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<TableStylesPart&>(handler).explain(part, out);
        },
        agency);
    ASSERT_EQ(qv::ok, merged.code) << merged.report;
    // The def attribute differs in all three inputs, yet no conflict is counted: the save time
    // settles it.
    EXPECT_EQ(0u, merged.conflicts);
    EXPECT_EQ("tblStyle={A} tblStyle={M} tblStyle={Z}", childNames(merged.text, "styleId"));
    const xml::XmlDocSPtr doc = ooxmltest::parse(merged.text);
    // The default must be {ONE}, the value of leg1. The returned string is a copy and is freed
    // after the check.
    xmlChar* def = xmlGetProp(xmlDocGetRootElement(doc.get()), BAD_CAST "def");
    EXPECT_STREQ("{ONE}", reinterpret_cast<const char*>(def));
    xmlFree(def);
}

// A new author takes the next id and colour index; the same author again
// numbers its comments on.
TEST(PresentationLevelPartsTest, ConflictAuthorTakesTheNextIds) {
    // The ids 0 and 3 leave a gap on purpose. The next id is one more than the largest, 4, and not
    // the number of authors, 2; the colour index likewise goes from 2 to 3.
    std::vector<CommentAuthor> authors(2);
    authors[0].id = 0;
    authors[0].clrIdx = 0;
    authors[1].id = 3;
    authors[1].clrIdx = 2;
    CommentAuthor conflict;
    conflict.name = ConflictCommentsMixin::theAuthorName;
    conflict.initials = ConflictCommentsMixin::theAuthorInitials;
    std::vector<Comment> comments;
    // The first round adds the author and the second must find it again, so three authors remain
    // after two comments.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(qv::ok, ConflictCommentsMixin::addCommentAndAuthor(Comment(), conflict, comments, authors));
    ASSERT_EQ(3u, authors.size());
    EXPECT_EQ(4u, authors[2].id);
    EXPECT_EQ(3u, authors[2].clrIdx);
    // Comment numbers start at 0 for a new author, so after two comments the last one used is 1.
    EXPECT_EQ(1u, authors[2].lastIdx);
    ASSERT_EQ(2u, comments.size());
    EXPECT_EQ(4u, comments[0].authorId);
    // Numbering goes on within the author: the first comment has 0 and the second 1, which agrees
    // with the author's lastIdx.
    EXPECT_EQ(0u, comments[0].idx);
    EXPECT_EQ(1u, comments[1].idx);
}

// Names the entry at index i "/ppt/slides/slide<i + 1>.xml".
class SlideNames : public ooxml::PartDirectory {
public:
    // The index counts from 0 and the names from 1, so index 0 gives slide1.xml. The path argument
    // is ignored.
    qv::ECode itemPathForIndex(const ooxml::PartPathSPtr&, std::size_t index, ooxml::PartPathSPtr& out) override {
        out = ooxml::PartPathFactory::create("/ppt/slides/slide" + std::to_string(index + 1) + ".xml");
        return qv::ok;
    }
};

// A slide entry is a complex blob with the slide part inside. The part has just a path, which is
// enough for these tests because no content is merged.
orvek::BlobSPtr slideEntry(const std::string& path) {
    orvek::ComplexBlob::Builder entry;
    entry.set_blobs({ooxml::PartPartial::Builder().set_path(ooxml::PartPathFactory::create(path)).finalize()});
    return entry.finalize();
}

// Wraps an entry as a merge result with the given action, source and conflict mark, in the form
// addConflictComments reads.
orvek::BlobSPtr merged(const orvek::BlobSPtr& entry, const orvek::EMergeAction& action, const orvek::EMergeSource& source,
                       bool conflict) {
    return orvek::MergedBlobPartial::Builder()
        .set_detail(orvek::MergeDetail().set_action(action).set_source(source).set_conflict(conflict))
        .set_blob(entry)
        .finalize();
}

// Conflicted slides are commented under their result names; removed slides
// are not counted, a slide that is no merge result is kept without comment,
// and a slide of no single input, or one whose input gives no metadata,
// names "both versions".
TEST(PresentationLevelPartsTest, ConflictedSlidesAreQueuedUnderTheirResultNames) {
    // The entries use up names as follows: slide7 becomes slide1 and is commented, slide8 takes
    // slide2 without a comment, slide9 is removed and takes no name, slide4 becomes slide3 and is
    // commented, and slide5 takes slide4 but has no conflict. Had the removed slide been counted,
    // the second comment would land on slide4.
    const std::vector<orvek::BlobSPtr> slides = {
        merged(slideEntry("/ppt/slides/slide7.xml"), orvek::EMergeAction::submerge(), orvek::EMergeSource::multiple(),
               true),
        slideEntry("/ppt/slides/slide8.xml"),
        merged(slideEntry("/ppt/slides/slide9.xml"), orvek::EMergeAction::removed(), orvek::EMergeSource::leg2(),
               true),
        merged(slideEntry("/ppt/slides/slide4.xml"), orvek::EMergeAction::no(), orvek::EMergeSource::leg1(), true),
        merged(slideEntry("/ppt/slides/slide5.xml"), orvek::EMergeAction::no(), orvek::EMergeSource::all(), false),
    };
    const auto context = boost::make_shared<pptx::PptxDocumentContext>();
    // The provider notifier is empty, so there is no metadata to name leg1 by, and the slide taken
    // from it gets the same wording as the one merged from several inputs.
    ASSERT_EQ(qv::ok, ConflictCommentsMixin::addConflictComments(
                          boost::shared_ptr<orvek::Document::ProviderNotifier>(), slides,
                          boost::make_shared<SlideNames>(), context))
        << ooxmltest::takeMessages();
    const auto& pending = context->pendingComments();
    // The queue keeps the order of the slides, so the two entries can be checked by position.
    ASSERT_EQ(2u, pending.size());
    EXPECT_EQ("/ppt/slides/slide1.xml", pending[0].slidePath->value());
    EXPECT_EQ("/ppt/slides/slide3.xml", pending[1].slidePath->value());
    for (const auto& queued : pending) {
        EXPECT_EQ(ConflictCommentsMixin::commentText("both versions"), queued.comment->text);
        EXPECT_EQ(25, queued.comment->x);
        EXPECT_EQ("Merge Conflict", queued.author->name);
        // The time depends on when the test runs, so only its length is checked: a date and time
        // to the second, such as 2024-05-01T10:00:00, has 19 characters.
        EXPECT_EQ(19u, queued.comment->dt.size()) << queued.comment->dt;
    }
}

// Makes an output part by hand. With an empty xml no data is set, which suits parts that matter
// here for their path and relationships alone.
ooxml::OoxmlPartSPtr record(const std::string& path, const ooxml::ContentTypeSPtr& type, const std::string& xml) {
    const auto part = boost::make_shared<ooxml::OoxmlPart>();
    part->set_path(ooxml::PartPathFactory::create(path));
    part->set_contentType(type);
    if (!xml.empty())
        part->set_data(primitive::DataFactory::create(xml));
    return part;
}

// Queued comments land in new comment parts named past the existing ones,
// related from their slides, with the authors part made and related from
// the presentation; a slide that is not written fails.
TEST(PresentationLevelPartsTest, QueuedCommentsAreWrittenIntoTheParts) {
    ooxml::OoxmlPart::PartMap parts;
    // Two comment parts exist already, so the new one must become comment3.xml. No authors part is
    // supplied, so that one has to be created. The map is keyed by each part's own path.
    for (const ooxml::OoxmlPartSPtr& part :
         {record("/ppt/presentation.xml", pptx::PresentationPart::theContentType2, ""),
          record("/ppt/slides/slide1.xml", ooxml::ContentTypeFactory::create("application/slide+xml"), ""),
          record("/ppt/comments/comment1.xml", pptx::CommentPart::theContentType, pptx::CommentPart::emptyPartXml),
          record("/ppt/comments/comment2.xml", pptx::CommentPart::theContentType, pptx::CommentPart::emptyPartXml)})
        parts[part->path()] = part;
    const auto context = boost::make_shared<pptx::PptxDocumentContext>();
    const ooxml::PartPathSPtr slide = ooxml::PartPathFactory::create("/ppt/slides/slide1.xml");
    // This only queues the comment in the context; the parts stay unchanged until
    // addCommentsToDocumentParts runs.
    ASSERT_EQ(qv::ok, ConflictCommentsMixin::addCommentToSlide(
                          slide, ConflictCommentsMixin::commentText("A"), 25, 25, "2024-05-01T10:00:00",
                          ConflictCommentsMixin::theAuthorInitials, ConflictCommentsMixin::theAuthorName, context));
    ASSERT_EQ(qv::ok, ConflictCommentsMixin::addCommentsToDocumentParts(context, parts)) << ooxmltest::takeMessages();
    // Writing empties the queue, so a later call does not write the same comment a second time.
    EXPECT_TRUE(context->pendingComments().empty());
    // Indexing the map puts in a null entry when the path is missing, so the pointer is checked
    // before it is used.
    const ooxml::OoxmlPartSPtr added = parts[ooxml::PartPathFactory::create("/ppt/comments/comment3.xml")];
    ASSERT_TRUE(added && added->xmlElement());
    std::vector<Comment> comments;
    ASSERT_EQ(qv::ok, pptx::CommentPart::parsePart(added->xmlElement(), comments));
    ASSERT_EQ(1u, comments.size());
    // commentText puts the given name into its first sentence and adds the advice as a second
    // paragraph after an empty line.
    EXPECT_EQ("This slide is from A.\n\nThis slide may not have been merged as expected. Review the slide and any "
              "adjacent slides that have a MERGE CONFLICT comment.",
              comments[0].text);
    // The new author is the first in the list and gets id 1, not 0.
    EXPECT_EQ(1u, comments[0].authorId);
    // The slide had no relationships, so the single one found here is the link to the new comment
    // part.
    const auto& links = parts[slide]->relationships();
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ("/ppt/comments/comment3.xml", links[0]->targetPath()->value());
    // The presentation part is looked up by its fixed path and must have gained one link, to the
    // new authors part.
    const auto& presentationLinks = parts[pptx::PresentationPart::thePath]->relationships();
    ASSERT_EQ(1u, presentationLinks.size());
    EXPECT_EQ("/ppt/commentAuthors.xml", presentationLinks[0]->targetPath()->value());
    std::vector<CommentAuthor> authors;
    ASSERT_TRUE(parts[pptx::CommentAuthorsPart::thePath]->xmlElement());
    ASSERT_EQ(qv::ok, pptx::CommentAuthorsPart::parsePart(parts[pptx::CommentAuthorsPart::thePath]->xmlElement(),
                                                         authors));
    ASSERT_EQ(1u, authors.size());
    // The space at the end belongs to the initials and must survive being written as an attribute
    // and read back.
    EXPECT_EQ("MERGE CONFLICT ", authors[0].initials);

    // Queueing for a slide that is not among the parts still succeeds. The missing slide9 is
    // noticed when the queue is written, which then fails with qv::unexpected.
    ASSERT_EQ(qv::ok, ConflictCommentsMixin::addCommentToSlide(
                          ooxml::PartPathFactory::create("/ppt/slides/slide9.xml"), "text", 25, 25, "", "I", "N",
                          context));
    EXPECT_EQ(qv::unexpected, ConflictCommentsMixin::addCommentsToDocumentParts(context, parts));
    // Takes away the message of the expected failure so that it does not turn up in a later test.
    ooxmltest::takeMessages();
}

} // namespace presentation_level_parts_test
