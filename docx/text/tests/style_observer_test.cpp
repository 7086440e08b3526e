// The style observer: per-part descriptors, the group form of a run style,
// the final property element of a merged style with its change mark, and a
// style conflict merged property by property.

#include "docx/text/docx_style_observer.h"

#include "core/notifier/light_weak_notifier.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/text/docx_text_style.h"
#include "docx/text/tests/text_test_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/algorithm/i_merge_objects_observer.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/smarts/smart_object.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/merged_text_style.h"
#include "orvek/system/global_memory_manager.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace style_observer_test {

using docxtest::Body;
using orvek::EMergeSource;
using texttest::element;
using texttest::markupOf;
// The tests drive a style observer from both ends: onExplainObject breaks an unmerged run style
// into a group of its properties, and onPackObject turns merged objects back into styles, whose
// markup is compared as text. An Input stands for one document of a merge and ties a source, a
// part path and an observer together. The last test runs the full path: a whole-style merge fails,
// the three styles are explained, their groups merge, and the result is packed twice. The tracking
// setting must be chosen before an Input is built, and expected failures must be cleared before
// the test ends.
typedef orvek::ObjectPartial::ESourceId Source;

using texttest::Provider;
using texttest::StylePart;

// Packs every merged object as it is; conflicts stay unresolved.
class Packer : public orvek::IMergeObjectsObserver {
public:
    // Hands on the same pointer, so the group that the observer packs later holds the merge's own
    // objects, with nothing converted in between.
    qv::ECode onPackage(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override {
        out = merged;
        return qv::ok;
    }
};

struct Input {
    // The document gets its source and descriptor manager before the part and the observer are
    // built on it. The source matters later: the observer explains styles of its own input and
    // passes over those of another.
    Input(const orvek::DescriptorManagerSPtr& manager, const Source& source,
          const docx::DocxDocumentContextSPtr& context, const std::string& path = "/word/document.xml") {
        document = ooxmltest::makeDocument();
        document->set_source(source);
        document->set_descriptorManager(manager);
        // EXPECT, because the ASSERT macros of gtest contain a return statement that does not
        // compile in a constructor.
        EXPECT_EQ(qv::ok, document->provider()->subscribe(provider));
        part = boost::make_shared<StylePart>(document, path);
        observer = boost::make_shared<docx::DocxStyleObserver>(part, context);
    }
    orvek::DocumentSPtr document;
    // The initializer runs before the constructor body, which already passes the provider to
    // subscribe.
    boost::shared_ptr<Provider> provider = boost::make_shared<Provider>();
    // The observer does not keep the part alive: once a test resets this pointer, onExplainObject
    // answers qv::null.
    ooxml::PartBaseSPtr part;
    docx::DocxStyleObserverSPtr observer;
};

class StyleObserverTest : public texttest::TrackChangesTest {
protected:
    // A failed call leaves a report behind, and this check fails the test if one is still there. A
    // test that provokes a failure therefore has to clear it, as with qv::resetError.
    void TearDown() override {
        texttest::TrackChangesTest::TearDown();
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }
    // Shared by the inputs of one test, so that their descriptors can be compared across
    // documents. gtest builds a new fixture, and with it a new manager, for each test.
    orvek::DescriptorManagerSPtr manager = boost::make_shared<orvek::DescriptorManager>();
};

// The source is a separate argument so that a test can pair this input's descriptor with another
// input's source. Null props leaves the element unset, which stands for a run that has no w:rPr at
// all, not an empty one.
orvek::ObjectSPtr runStyle(const Input& input, const Body& body, xmlNode* props, const Source& source) {
    docx::DocxTextStylePartial::Builder builder;
    builder.set_descriptor(input.observer->rPrDocxStyleDescriptor()).set_source(source);
    if (props)
        builder.set_propsElement(element(body, props));
    return builder.finalize();
}

// An object as the three-way merge would answer it: the descriptor sits on the wrapper, where the
// observer finds it, while the style inside needs none. The source tells whether a leg changed the
// style.
orvek::ObjectSPtr mergedRunStyle(const Input& input, const EMergeSource& source,
                                 const orvek::TextStyleSPtr& style) {
    return orvek::MergedTextStylePartial::Builder()
        .set_descriptor(input.observer->rPrDocxStyleDescriptor())
        .set_detail(orvek::MergeDetail().set_source(source))
        .set_style(style)
        .finalize();
}

// The part path and the kind of style decide the descriptor; the source of the document does not.
TEST_F(StyleObserverTest, DescriptorsArePerPartPath) {
    Input base(manager, Source::base(), context()), leg1(manager, Source::leg1(), context());
    Input header(manager, Source::base(), context(), "/word/header1.xml");
    // Shared pointers compare by address, so base and leg 1 must hold the very same descriptor
    // object, not two with equal text.
    EXPECT_EQ(base.observer->rPrDocxStyleDescriptor(), leg1.observer->rPrDocxStyleDescriptor());
    EXPECT_EQ(base.observer->hyperlinkDocxStyleDescriptor(), leg1.observer->hyperlinkDocxStyleDescriptor());
    EXPECT_NE(base.observer->rPrDocxStyleDescriptor(), header.observer->rPrDocxStyleDescriptor());
    EXPECT_NE(base.observer->rPrDocxStyleDescriptor(), base.observer->pPrDocxStyleDescriptor());
    EXPECT_EQ("docx - style rPr@/word/document.xml", base.observer->rPrDocxStyleDescriptor()->value());
}

TEST_F(StyleObserverTest, ExplainsARunStyleIntoItsPropertyChildren) {
    Input input(manager, Source::leg1(), context());
    // The first w:rPr has two distinct children. The second repeats w:b and serves the duplicate
    // case further down.
    Body body("<w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr><w:rPr><w:b/><w:b/></w:rPr>");
    xmlNode* const props = body.root->children;

    orvek::ObjectSPtr out;
    const orvek::ObjectSPtr style = runStyle(input, body, props, Source::leg1());
    ASSERT_EQ(qv::ok, input.observer->onExplainObject(style, out));
    const auto group = orvek::Group::downcast(out);
    ASSERT_TRUE(group);
    EXPECT_EQ(Source::leg1(), group->source());
    // The order of the two values is fixed: the dictionary of properties comes first, the original
    // style second.
    ASSERT_EQ(2u, group->values().size());
    const auto dictionary = orvek::Dictionary::downcast(group->values()[0]);
    ASSERT_EQ(2u, dictionary->pairs().size());
    // The keys are the qualified element names, in document order, so w:b comes before w:color.
    EXPECT_EQ("w:b", dictionary->pairs()[0]->key());
    EXPECT_EQ("w:color", dictionary->pairs()[1]->key());
    EXPECT_EQ(docx::DocxTextStyle::desc::anyPropChild, dictionary->pairs()[0]->value()->descriptor());
    const auto original = orvek::SmartObject::downcast(group->values()[1]);
    EXPECT_EQ(orvek::SmartObjectPartial::EType::base(), original->type());
    // The group carries the original style itself, not a copy. Packing needs it later to know the
    // properties before the merge.
    EXPECT_EQ(style, original->object());

    // Without properties: an empty dictionary.
    ASSERT_EQ(qv::ok, input.observer->onExplainObject(runStyle(input, body, nullptr, Source::leg1()), out));
    // The group keeps its shape without properties, so code that reads value 0 still finds a
    // dictionary.
    EXPECT_TRUE(orvek::Dictionary::downcast(orvek::Group::downcast(out)->values()[0])->pairs().empty());

    // Another input's style is not explained here.
    out = style;
    // The style is from leg 2 and the input from leg 1. The call succeeds but must clear out,
    // which is why out was filled beforehand.
    ASSERT_EQ(qv::ok, input.observer->onExplainObject(runStyle(input, body, props, Source::leg2()), out));
    EXPECT_FALSE(out);

    // Element names serve as keys, so the second w:b of this w:rPr collides with the first and the
    // whole style is refused.
    EXPECT_EQ(qv::notUnique, input.observer->onExplainObject(runStyle(input, body, props->next, Source::leg1()), out));
    EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find("settings key is not unique"));

    const orvek::ObjectSPtr link = docx::DocxHyperlinkStylePartial::Builder()
                                       .set_descriptor(input.observer->hyperlinkDocxStyleDescriptor())
                                       .set_source(Source::leg1())
                                       .finalize();
    EXPECT_EQ(qv::unable, input.observer->onExplainObject(link, out)) << "hyperlinks are not broken down";
    qv::resetError();
    // A single property is already the smallest piece. Like the hyperlink it is known to the
    // observer but cannot be broken down, hence qv::unable.
    EXPECT_EQ(qv::unable, input.observer->onExplainObject(dictionary->pairs()[0]->value(), out));
    qv::resetError();
    // This descriptor is not one of the observer's, so the answer is qv::notInterested, which
    // differs from qv::unable for a known kind.
    const orvek::ObjectSPtr other = docx::DocxTextStylePartial::Builder()
                                        .set_descriptor(texttest::theRunDescriptor)
                                        .set_source(Source::leg1())
                                        .finalize();
    EXPECT_EQ(qv::notInterested, input.observer->onExplainObject(other, out));
    qv::resetError();

    input.part.reset();
    EXPECT_EQ(qv::null, input.observer->onExplainObject(style, out)) << "the part is gone";
    qv::resetError();
}

TEST_F(StyleObserverTest, PacksMergedStylesWithChangeMarks) {
    // Must come before the Input, which takes the context, and the setting with it, when it is
    // built.
    setTrackChanges(true);
    Input input(manager, Source::base(), context());
    Body body("<w:rPr><w:b/></w:rPr>");
    xmlNode* const bold = body.root->children;
    // Captures input by reference, so after the reassignment further down the same lambda uses the
    // new observer. The "?" makes a wrong result type fail the text comparison instead of
    // dereferencing null.
    const auto pack = [&input](const orvek::ObjectSPtr& merged) {
        orvek::ObjectSPtr out;
        EXPECT_EQ(qv::ok, input.observer->onPackObject(merged, out));
        const auto style = docx::DocxTextStyle::downcast(out);
        return style ? markupOf(style->propsElement()) : std::string("?");
    };
    // The markup is compared as text, so the order of the attributes counts: id, author, date.
    const std::string mark = " w:id=\"_NEED_ID_\" w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\"";

    // Unchanged: no metadata, no mark.
    EXPECT_EQ("<w:rPr><w:b/></w:rPr>",
              pack(mergedRunStyle(input, EMergeSource::all(),
                                  docx::DocxTextStylePartial::Builder().set_propsElement(element(body, bold)).finalize())));
    // The base had none; leg 1 made it bold.
    EXPECT_EQ("<w:rPr><w:b/><w:rPrChange" + mark + "><w:rPr/></w:rPrChange></w:rPr>",
              pack(mergedRunStyle(input, EMergeSource::leg1(),
                                  docx::DocxTextStylePartial::Builder()
                                      .set_propsElement(element(body, bold))
                                      .set_prevPropsElement(xml::XmlElementSPtr())
                                      .finalize())));
    // Leg 1 removed every property.
    EXPECT_EQ("<w:rPr><w:rPrChange" + mark + "><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>",
              pack(mergedRunStyle(input, EMergeSource::leg1(),
                                  docx::DocxTextStylePartial::Builder()
                                      .set_prevPropsElement(element(body, bold))
                                      .finalize())));
    // Tracked changes off: the plain element.
    setTrackChanges(false);
    // Turning the setting off needs a new Input with a new context; the observer built earlier
    // belongs to the old one.
    input = Input(manager, Source::base(), context());
    // With just the previous properties given, the result is an empty w:rPr: the removal shows,
    // but without a mark the bold is not recorded.
    EXPECT_EQ("<w:rPr/>", pack(mergedRunStyle(input, EMergeSource::leg1(),
                                              docx::DocxTextStylePartial::Builder()
                                                  .set_prevPropsElement(element(body, bold))
                                                  .finalize())));

    // A merged hyperlink style is handed back as it is; others are not ours.
    const orvek::ObjectSPtr link = orvek::MergedTextStylePartial::Builder()
                                       .set_descriptor(input.observer->hyperlinkDocxStyleDescriptor())
                                       .finalize();
    orvek::ObjectSPtr out;
    // Even a link with neither style nor detail passes, since the descriptor alone decides that it
    // is handed back.
    ASSERT_EQ(qv::ok, input.observer->onPackObject(link, out));
    EXPECT_EQ(link, out);
    EXPECT_EQ(qv::notInterested,
              input.observer->onPackObject(orvek::MergedTextStylePartial::Builder()
                                               .set_descriptor(texttest::theRunDescriptor)
                                               .finalize(),
                                           out));
    qv::resetError();
}

TEST_F(StyleObserverTest, ConflictingRunStylesMergePropertyByProperty) {
    setTrackChanges(true);
    Input base(manager, Source::base(), context()), leg1(manager, Source::leg1(), context()),
        leg2(manager, Source::leg2(), context());
    // The base has size 20. Leg 1 adds a colour after it and leg 2 adds bold before it, so the
    // wholes differ while no single property is in conflict.
    Body body("<w:rPr><w:sz w:val=\"20\"/></w:rPr>"
              "<w:rPr><w:sz w:val=\"20\"/><w:color w:val=\"FF0000\"/></w:rPr>"
              "<w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr>");
    xmlNode* const b = body.root->children;
    const orvek::ObjectSPtr styles[3] = {runStyle(base, body, b, Source::base()),
                                         runStyle(leg1, body, b->next, Source::leg1()),
                                         runStyle(leg2, body, b->next->next, Source::leg2())};
    orvek::ObjectSPtr out;
    // Both legs differ from the base and from each other, which the whole-style merge cannot
    // settle. This failure is the reason for going property by property.
    ASSERT_EQ(qv::unable, docx::DocxTextStyle::downcast(styles[0])->merge3way({}, styles[1], styles[2], out));
    qv::resetError();

    orvek::ObjectSPtr groups[3];
    const Input* inputs[3] = {&base, &leg1, &leg2};
    // Each style goes to the observer of its own input, because an observer leaves out styles of
    // another source.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(qv::ok, inputs[i]->observer->onExplainObject(styles[i], groups[i]));
    const auto subject = boost::make_shared<orvek::MergeObjectsSubject>();
    const auto packer = boost::make_shared<Packer>();
    // The packer has to be subscribed before the group merge, which asks for its objects through
    // this subject.
    ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(packer));
    orvek::ObjectSPtr mergedGroup;
    // Called on the base's group with the legs as arguments. Key by key, w:sz is unchanged,
    // w:color comes from leg 1 and w:b from leg 2.
    ASSERT_EQ(qv::ok, groups[0]->merge3way(subject, groups[1], groups[2], mergedGroup));

    orvek::ObjectSPtr packed;
    // Packing the group does not give the final style yet but a merged text style, the form a
    // successful whole-style merge would have had.
    ASSERT_EQ(qv::ok, base.observer->onPackObject(mergedGroup, packed));
    const auto merged = orvek::MergedTextStyle::downcast(packed);
    ASSERT_TRUE(merged);
    EXPECT_EQ(base.observer->rPrDocxStyleDescriptor(), merged->descriptor());
    EXPECT_EQ(Source::merger(), merged->source());
    // Leg 1 gave the colour and leg 2 the bold, so the change is credited to both.
    EXPECT_EQ(EMergeSource::legs(), merged->detail().source());
    const auto style = docx::DocxTextStyle::downcast(merged->style());
    EXPECT_EQ("<w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/></w:rPr>",
              markupOf(style->propsElement()))
        << "both legs' properties in schema order";
    // The address is compared: the previous element is the base's own node, so body must outlive
    // this style.
    EXPECT_EQ(b, style->prevPropsElement()->node()) << "the base's properties";

    // Packed once more, it gets the change mark.
    orvek::ObjectSPtr final;
    // The second pass takes the merged text style and writes the mark, in which the previous w:rPr
    // holds just the base's size 20.
    ASSERT_EQ(qv::ok, base.observer->onPackObject(packed, final));
    EXPECT_EQ("<w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/><w:rPrChange w:id=\"_NEED_ID_\" "
              "w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\"><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrChange></w:rPr>",
              markupOf(docx::DocxTextStyle::downcast(final)->propsElement()));

    // A group without its dictionary cannot be packed.
    EXPECT_EQ(qv::null, base.observer->packStyle(orvek::Group::Builder().finalize(), out));
    qv::resetError();
    // The global manager may be unset, hence the check before it is drained.
    if (orvek::gMemoryManager)
        orvek::gMemoryManager->drain();
}

} // namespace style_observer_test
