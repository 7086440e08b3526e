// Headers and footers: their blocks merged as a sequence under the part's
// own descriptors and written back under w:hdr or w:ftr.

#include "docx/story/footer_part.h"
#include "docx/story/header_part.h"

#include "docx/configuration/docx_document_context.h"
#include "docx/configuration/docx_merge_configuration.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/object/group.h"
#include "orvek/object/sequence.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace header_footer_part_test {

const std::string theStoryWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string storyPara(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
// The same name closes the element, so root is the bare local name, such as hdr.
std::string story(const char* root, const std::string& children) {
    return std::string("<w:") + root + " xmlns:w='" + theStoryWordNs + "'>" + children + "</w:" + root + ">";
}

// Makes a handler for one path with a default context; relationships and metadata are null. The
// path is a parameter because headers and footers, unlike the main document, come in several parts
// of one kind.
template <class Handler>
boost::shared_ptr<Handler> make(const orvek::DocumentSPtr& document, const std::string& path) {
    return boost::make_shared<Handler>(document, boost::make_shared<docx::DocxDocumentContext>(),
                                       ooxml::PartPathFactory::create(path), ooxml::RelationshipPartSPtr(),
                                       docx::DocxMetadataSPtr());
}

ooxml::PartSPtr storyPart(const std::string& path, const ooxml::ContentTypeSPtr& type, const std::string& text) {
    const ooxml::PartSPtr part =
        ooxml::PartPartial::Builder().set_path(ooxml::PartPathFactory::create(path)).set_contentType(type).finalize();
    part->presetData(primitive::DataFactory::create(text));
    return part;
}

// The children are given as base, leg1, leg2 and each is wrapped in the root element. Handler and
// root have to fit together: hdr with HeaderPart, ftr with FooterPart.
template <class Handler>
ooxmltest::PartMerge merge(const std::string& path, const char* root, const std::string (&children)[3]) {
    const std::string texts[3] = {story(root, children[0]), story(root, children[1]), story(root, children[2])};
    return ooxmltest::mergePart(
        path, Handler::theContentType->value(), texts,
        [path](const orvek::DocumentSPtr& document) {
            // Made with the concrete type because subscribe() has to run before the handler is
            // returned to the merge.
            const boost::shared_ptr<Handler> handler = make<Handler>(document, path);
            // With its style observer, as the dispatch subscribes it.
            EXPECT_EQ(qv::ok, handler->subscribe());
            return handler;
        },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<Handler&>(handler).explain(part, out);
        });
}

TEST(HeaderFooterPartTest, HeadersAndFootersMergeBlockByBlock) {
    // The array holds all three versions: base "a b", leg1 "A b", leg2 "a b c". The merge should
    // give A, b and c, and the check for a missing "a" shows that leg1's text replaced the old one
    // and was not added beside it.
    const std::string base[3] = {storyPara("a") + storyPara("b"), storyPara("A") + storyPara("b"), storyPara("a") + storyPara("b") + storyPara("c")};
    const ooxmltest::PartMerge header = merge<docx::HeaderPart>("/word/header1.xml", "hdr", base);
    ASSERT_EQ(qv::ok, header.code) << header.report;
    EXPECT_NE(std::string::npos, header.text.find("<w:hdr")) << header.text;
    for (const char* text : {"A", "b", "c"})
        EXPECT_NE(std::string::npos, header.text.find(std::string("<w:t>") + text + "</w:t>")) << header.text;
    EXPECT_EQ(std::string::npos, header.text.find("<w:t>a</w:t>")) << header.text;

    // The same three versions go through the footer handler; here only success and the root
    // element are checked.
    const ooxmltest::PartMerge footer = merge<docx::FooterPart>("/word/footer2.xml", "ftr", base);
    ASSERT_EQ(qv::ok, footer.code) << footer.report;
    EXPECT_NE(std::string::npos, footer.text.find("<w:ftr")) << footer.text;
}

// Two handlers share one document and differ in their path alone. Their groups must carry
// different descriptors, because that is how the first handler can turn down the group of the
// second in the rows below.
TEST(HeaderFooterPartTest, EachPathHasItsOwnDescriptors) {
    const orvek::DocumentSPtr document = ooxmltest::makeDocument();
    const auto first = make<docx::HeaderPart>(document, "/word/header1.xml");
    const auto second = make<docx::HeaderPart>(document, "/word/header2.xml");
    orvek::ObjectSPtr one, two;
    ASSERT_EQ(qv::ok, first->explain(storyPart("/word/header1.xml", docx::HeaderPart::theContentType,
                                               story("hdr", storyPara("a"))),
                                     one))
        << ooxmltest::takeMessages();
    // A header without blocks still gives a group of two, with an empty sequence at place 0 and
    // not a null, so it can be merged with a version that has blocks.
    ASSERT_EQ(qv::ok, second->explain(storyPart("/word/header2.xml", docx::HeaderPart::theContentType,
                                                story("hdr", "")),
                                      two));
    EXPECT_NE(one->descriptor(), two->descriptor());
    const orvek::GroupSPtr empty = orvek::GroupPartial::downcast(two);
    ASSERT_EQ(2u, empty->values().size());
    EXPECT_TRUE(orvek::SequencePartial::downcast(empty->values()[0])->values().empty());

    orvek::ObjectSPtr out;
    // explain() wants a package part, so an already explained group gives qv::null. Its own
    // sequence gives qv::unable, as there is no finer explanation, while the group of the other
    // header gives qv::notInterested for explaining and for packing alike.
    const struct {
        const char* name;
        std::function<qv::ECode()> call;
        qv::ECode code;
    } rows[] = {
        {"not a package part", [&] { return first->explain(one, out); }, qv::null},
        {"its own sequence", [&] { return first->onExplainObject(orvek::GroupPartial::downcast(one)->values()[0], out); },
         qv::unable},
        {"another header's group", [&] { return first->onExplainObject(two, out); }, qv::notInterested},
        {"another header's group to pack", [&] { return first->onPackObject(two, out); }, qv::notInterested},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, row.call());
        // No fixture looks for pending reports in this file, so each row clears its own before the
        // next one runs.
        ooxmltest::takeMessages();
    }
}

} // namespace header_footer_part_test
