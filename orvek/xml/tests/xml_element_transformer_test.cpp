/*
 * Checks how XML attributes and children become dictionaries, sets, sequences and groups of blobs,
 * and how those containers are packed back into XML. Most tests parse a small document, run a
 * transform and compare a short string of keys and names. A failing call returns a code and also
 * leaves a pending report, so a test that expects a failure must take the report with
 * qv::handleError(), or the fixture's TearDown fails it. Cases that differ only in input and
 * result are written as tables of rows.
 */
#include "orvek/xml/xml_element_transformer.h"

#include "core/xml/xml_attribute.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "orvek/algorithm/range_manager.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/group.h"
#include "orvek/object/i_object_observer.h"
#include "orvek/object/sequence.h"
#include "orvek/object/set.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <functional>

namespace xml_element_transformer_test {

using orvek::BlobSPtr;
using orvek::GroupSequenceItem;
using orvek::ObjectSPtr;
using orvek::XmlBlobSPtr;
using orvek::XmlElementTransformer;
typedef std::vector<xml::ElementId> Ids;
typedef std::vector<std::pair<xmlNode*, xmlNode*>> Spans;

// The root points into the tree held by doc, so it may be used only while some copy of doc is
// alive.
struct Parsed {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
};

Parsed parse(const std::string& text) {
    Parsed parsed;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. After
    // a failed parse the root stays null.
    EXPECT_EQ(qv::ok, xml::XmlDoc::parse("test.xml", text, parsed.doc));
    if (parsed.doc)
        parsed.root = xmlDocGetRootElement(parsed.doc.get());
    return parsed;
}

std::string serialize(xmlNode* node) {
    std::string text;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(node, xml::XmlNode::compact, 0, text));
    return text;
}

// Each member's element (or attribute) name and the keys, for readable checks.
std::string memberName(const BlobSPtr& blob) {
    // Null members are printed too, so that an empty place in a list shows up in the compared
    // string.
    if (!blob)
        return "-";
    const XmlBlobSPtr xmlBlob = orvek::XmlBlobPartial::downcast(blob);
    // The "@" keeps an attribute a apart from an element a. A blob without an attribute is taken
    // to hold an element, so one with neither must not be passed in.
    if (xmlBlob->xmlAttribute())
        return std::string("@") + reinterpret_cast<const char*>(xmlBlob->xmlAttribute()->attribute()->name);
    return reinterpret_cast<const char*>(xmlBlob->xmlElement()->node()->name);
}

// Joins the pairs in stored order as key=member, so a comparison with this string checks the order
// and number of the entries as well as their content.
std::string entries(const orvek::DictionarySPtr& dictionary) {
    std::string text;
    for (const orvek::DictionaryPairSPtr& pair : dictionary->pairs())
        text += (text.empty() ? "" : " ") + pair->key() + "=" + memberName(pair->value());
    return text;
}

std::string names(const std::vector<BlobSPtr>& values) {
    std::string text;
    for (const BlobSPtr& value : values)
        text += (text.empty() ? "" : " ") + memberName(value);
    return text;
}

std::string message(const qv::ErrorSPtr& report) { return report ? report->messageStack() : "(no report)"; }

class TransformerTest : public ::testing::Test {
protected:
    // The transforms are expected to put this source and descriptor on the members they make,
    // which the first test checks.
    void SetUp() override {
        blobBuilder.set_source(orvek::ObjectPartial::ESourceId::leg1()).set_descriptor(memberDescriptor);
    }
    void TearDown() override {
        // qv::handleError() returns the pending report and clears it, so a report here comes from
        // a failure that the test did not take.
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
        // Groups are released through the memory manager, which drops what
        // is still queued when it finishes: release them now.
        if (orvek::gMemoryManager)
            orvek::gMemoryManager->drain();
    }

    orvek::DescriptorSPtr memberDescriptor = orvek::DescriptorFactory::create("member");
    // Passed to one transform after another within a test, so whatever a call leaves set in it
    // could show up in the blobs of the next.
    orvek::XmlBlob::Builder blobBuilder;
};

TEST_F(TransformerTest, AttributesBecomeEntriesKeyedByTheirLocalName) {
    // The prefix of r:b does not reach its key, and the empty c still gets an entry. The xmlns:r
    // declaration gives none, since libxml2 keeps namespace declarations apart from attributes.
    const Parsed parsed = parse("<e xmlns:r='urn:r' a='1' r:b='2' c=''/>");
    orvek::DictionaryPartial::Builder dictionary;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(
                          parsed.doc, parsed.root, blobBuilder, dictionary));
    const orvek::DictionarySPtr result = dictionary.finalize();
    EXPECT_EQ("@a=@a @b=@b @c=@c", entries(result));
    for (const orvek::DictionaryPairSPtr& pair : result->pairs()) {
        const XmlBlobSPtr member = orvek::XmlBlobPartial::downcast(pair->value());
        EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg1(), member->source());
        EXPECT_EQ(memberDescriptor, member->descriptor());
        // Members made by these transforms carry no checksum, unlike the members of an explained
        // group further down.
        EXPECT_FALSE(member->exist_crc());
        // The blob refers to the attribute inside the parsed tree without owning it.
        EXPECT_EQ(xml::XmlObject::borrowed, member->xmlAttribute()->ownership());
    }
    // The shared builder must not keep the last attribute, or the next blob built from it could
    // carry that attribute along.
    EXPECT_FALSE(static_cast<const orvek::XmlBlobPartial::Builder&>(blobBuilder).build().xmlAttribute());

    // No attributes: no entries.
    const Parsed bare = parse("<e/>");
    orvek::DictionaryPartial::Builder empty;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(bare.doc, bare.root,
                                                                                              blobBuilder, empty));
    EXPECT_TRUE(empty.build().pairs().empty());

    // One local name in two namespaces gives one key twice.
    const Parsed twice = parse("<e xmlns:p='urn:p' xmlns:q='urn:q' p:x='1' q:x='2'/>");
    // Both p:x and q:x reduce to the key @x, so the second one is refused.
    orvek::DictionaryPartial::Builder clash;
    EXPECT_EQ(qv::notUnique, XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(
                                 twice.doc, twice.root, blobBuilder, clash));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(TransformerTest, ChildElementsBecomeEntriesKeyedByPrefixOrUriAndLocalName) {
    // Covers the forms of a key: w:p keeps its prefix, q in the default namespace uses the URI and
    // becomes urn:d:q, and n, which has no namespace, is just n. The comment is passed over.
    const Parsed parsed = parse("<root xmlns:w='urn:w' xmlns='urn:d'><w:p/><!-- note --><q/><n xmlns=''/>"
                                "<w:skip/><w:raw/></root>");
    orvek::DictionaryPartial::Builder dictionary;
    // The first list names children to leave out, the second children to take without the
    // canonical property: w:skip is missing from the result, while w:raw is there.
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoElementDictionaryByElementName(
                          parsed.doc, parsed.root, Ids{{xml::NamespaceName("w"), xml::ElementName("skip")}},
                          Ids{{xml::NamespaceName("w"), xml::ElementName("raw")}}, blobBuilder, dictionary));
    const orvek::DictionarySPtr result = dictionary.finalize();
    EXPECT_EQ("w:p=p urn:d:q=q n=n w:raw=raw", entries(result));
    const orvek::BlobPartial::EProperties canonical = orvek::BlobPartial::EProperties::canonical();
    // Pair 0 is w:p, an ordinary child; pair 3 is w:raw, from the second list.
    EXPECT_TRUE(result->pairs()[0]->value()->properties().has(canonical));
    EXPECT_FALSE(result->pairs()[3]->value()->properties().has(canonical));
    const orvek::XmlBlob& template_ = static_cast<const orvek::XmlBlobPartial::Builder&>(blobBuilder).build();
    EXPECT_FALSE(template_.exist_properties()) << "the builder's properties are reset";
    EXPECT_FALSE(template_.xmlElement());

    const Parsed twice = parse("<root xmlns:w='urn:w'><w:p/><w:p/></root>");
    orvek::DictionaryPartial::Builder clash;
    EXPECT_EQ(qv::notUnique, XmlElementTransformer::transformIntoElementDictionaryByElementName(
                                 twice.doc, twice.root, Ids(), Ids(), blobBuilder, clash));
    // Taking the report and checking its text in one step also shows that the message names the
    // key that clashed.
    EXPECT_EQ("settings key is not unique: key = w:p", message(qv::handleError()));
}

TEST_F(TransformerTest, ListedChildrenBecomeEntriesKeyedByAnAttributeValue) {
    // The last item repeats the id of the first. The w:other element has an id too, but its name
    // is not listed, so x never becomes a key.
    const Parsed parsed = parse("<root xmlns:w='urn:w'><w:item w:id='a'/><w:other w:id='x'/><w:item w:id='b'/>"
                                "<w:item w:id='a'/></root>");
    const xml::AttributeId key(xml::NamespaceName("w"), xml::AttributeName("id"));
    const Ids listed{{xml::NamespaceName("w"), xml::ElementName("item")}};

    // The strict variant fails on the second a; the variant below passes over it with the same
    // input.
    orvek::DictionaryPartial::Builder rejecting;
    EXPECT_EQ(qv::notUnique, XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
                                 parsed.doc, parsed.root, key, listed, blobBuilder, rejecting));
    EXPECT_TRUE(qv::handleError());

    orvek::DictionaryPartial::Builder skipping;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoElementDictionaryByAttributeValueIgnoreDuplicates(
                          parsed.doc, parsed.root, key, listed, blobBuilder, skipping));
    const orvek::DictionarySPtr result = skipping.finalize();
    EXPECT_EQ("a=item b=item", entries(result));
    // Compares node addresses, because both children with the id a are named item and the string
    // above cannot tell them apart.
    EXPECT_EQ(parsed.root->children,
              orvek::XmlBlobPartial::downcast(result->pairs()[0]->value())->xmlElement()->node())
        << "the first child keeps the key";

    const Parsed keyless = parse("<root xmlns:w='urn:w'><w:item/></root>");
    orvek::DictionaryPartial::Builder missing;
    // A listed child without the key attribute makes the whole transform fail; it is not skipped.
    EXPECT_EQ(qv::null, XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
                            keyless.doc, keyless.root, key, listed, blobBuilder, missing));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(TransformerTest, ListedChildrenBecomeSetValues) {
    const Parsed parsed = parse("<root><a/><b/><a/><c/></root>");
    orvek::SetPartial::Builder set;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoElementSet(
                          parsed.doc, parsed.root, Ids{{xml::NamespaceName::nil, xml::ElementName("a")},
                                                       {xml::NamespaceName::nil, xml::ElementName("c")}},
                          blobBuilder, set));
    // The unlisted b is left out without an error, and both a elements stay, in document order:
    // these sets do not merge children of the same name.
    EXPECT_EQ("a a c", names(set.build().values()));
}

TEST_F(TransformerTest, WhichChildrenEachTransformRefuses) {
    const Ids any{{xml::NamespaceName::nil, xml::ElementName("a")}};
    const xml::AttributeId key(xml::NamespaceName::nil, xml::AttributeName("id"));
    typedef std::function<qv::ECode(const Parsed&)> Transform;
    // Wraps the four transforms in one signature so that each row can be run through all of them.
    // Each call fills a new container, so nothing carries over between rows.
    const std::pair<const char*, Transform> transforms[] = {
        {"by element name",
         [&](const Parsed& p) {
             orvek::DictionaryPartial::Builder b;
             return XmlElementTransformer::transformIntoElementDictionaryByElementName(p.doc, p.root, Ids(), Ids(),
                                                                                      blobBuilder, b);
         }},
        {"by attribute value",
         [&](const Parsed& p) {
             orvek::DictionaryPartial::Builder b;
             return XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(p.doc, p.root, key, any,
                                                                                         blobBuilder, b);
         }},
        {"set",
         [&](const Parsed& p) {
             orvek::SetPartial::Builder b;
             return XmlElementTransformer::transformIntoElementSet(p.doc, p.root, any, blobBuilder, b);
         }},
        {"sequence",
         [&](const Parsed& p) {
             orvek::SequencePartial::Builder b;
             return XmlElementTransformer::transformIntoElementSequence(p.doc, p.root, Ids(), blobBuilder, b);
         }},
    };
    struct Row {
        const char* name;
        const char* text;
        // Read by the same index as transforms, so the two orders must match. Only the transform
        // by element name accepts a comment, and a text node is refused by all four. In the last
        // row b is neither listed nor has an id, which the transforms with a list accept.
        qv::ECode expected[4]; // by element name, by attribute value, set, sequence
    } rows[] = {
        {"a comment", "<root><a id='1'/><!-- c --></root>", {qv::ok, qv::unexpected, qv::unexpected, qv::unexpected}},
        {"whitespace text", "<root><a id='1'/>  <x:b xmlns:x='urn:x'/></root>",
         {qv::unexpected, qv::unexpected, qv::unexpected, qv::unexpected}},
        {"elements only", "<root><a id='1'/><b/></root>", {qv::ok, qv::ok, qv::ok, qv::ok}},
    };
    for (const Row& row : rows) {
        // The parser drops blank text nodes: add one by hand.
        Parsed parsed = parse(row.text);
        // The row is found by its name, so renaming it only in the table would leave out the text
        // node and its four failures would not occur. The tree takes ownership of the new node.
        if (std::string(row.name) == "whitespace text")
            xmlAddChild(parsed.root, xmlNewDocText(parsed.doc.get(), BAD_CAST "  "));
        for (std::size_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(std::string(row.name) + " / " + transforms[t].first);
            EXPECT_EQ(row.expected[t], transforms[t].second(parsed));
            // Some cells succeed and leave no report, so the result is not checked; the call just
            // clears the way for the next cell.
            qv::handleError();
        }
    }

    // A missing document or node, or a node of another document.
    const Parsed one = parse("<root/>"), other = parse("<root/>");
    orvek::SetPartial::Builder set;
    EXPECT_EQ(qv::null, XmlElementTransformer::transformIntoElementSet(xml::XmlDocSPtr(), one.root, any,
                                                                       blobBuilder, set));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::null, XmlElementTransformer::transformIntoElementSet(one.doc, nullptr, any, blobBuilder, set));
    EXPECT_TRUE(qv::handleError());
    // Both documents have the same text, so it is the document the node belongs to that decides,
    // not its content.
    EXPECT_EQ(qv::mismatch, XmlElementTransformer::transformIntoElementSet(one.doc, other.root, any, blobBuilder,
                                                                           set));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(TransformerTest, ChildrenBecomeSequenceValuesAndSpansBecomeRanges) {
    // The ids number the values that the sequence should hold, 0 to 4. The nodes 1r, 3r and sx lie
    // one level deeper, so that spans can start or end inside a child.
    const Parsed parsed = parse("<body><p id='0'/><p id='1'><r id='1r'/></p><p id='2'/><tbl id='3'><tr id='3r'/>"
                                "</tbl><p id='4'/><sectPr><x id='sx'/></sectPr></body>");
    // Walks the tree from the root and returns the first element with this id, or null when there
    // is none.
    auto node = [&parsed](const char* id) {
        for (xmlNode* n = parsed.root; n; n = xml::XmlElement::nextDocElement(n, parsed.root)) {
            const xmlChar* value = n->type == XML_ELEMENT_NODE ? xmlGetProp(n, BAD_CAST "id") : nullptr;
            const bool found = value && xmlStrEqual(value, BAD_CAST id);
            // xmlGetProp returns a copy that the caller has to free. The comparison is done before
            // this line because the copy is gone after it.
            xmlFree(const_cast<xmlChar*>(value));
            if (found)
                return n;
        }
        return static_cast<xmlNode*>(nullptr);
    };
    const Ids excluded{{xml::NamespaceName::nil, xml::ElementName("sectPr")}};
    // An end of a span counts as the value it lies in: 1r is inside child 1, so the span from 1r
    // to 2 gives 1-2. The spans 0 to 1 and 1 to 3 share value 1 and join to 0-3. An excluded child
    // has no value: a span starting there is dropped, while one ending there is an error.
    struct Row {
        const char* name;
        Spans spans;
        const char* ranges; // "first-last" per stored range
        qv::ECode code;
    } rows[] = {
        {"a span from a nested node to a value", {{node("1r"), node("2")}}, "1-2", qv::ok},
        {"a span over the last value", {{node("3r"), node("4")}}, "3-4", qv::ok},
        {"touching spans join", {{node("0"), node("1")}, {node("1"), node("3")}}, "0-3", qv::ok},
        {"a span of one value stores nothing", {{node("2"), node("2")}}, "", qv::ok},
        {"a span that starts in an excluded child is ignored", {{node("sx"), node("4")}}, "", qv::ok},
        {"a span that ends in an excluded child", {{node("0"), node("sx")}}, "", qv::null},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new builder and range manager for each row, so that ranges from one row cannot join
        // with those of the next.
        orvek::SequencePartial::Builder sequence;
        // A value the builder already held counts.
        sequence.mutable_values()->push_back(BlobSPtr());
        sequence.set_rangeManager(boost::make_shared<orvek::RangeManager>());
        EXPECT_EQ(row.code, XmlElementTransformer::transformIntoElementSequence(parsed.doc, parsed.root, excluded,
                                                                               row.spans, blobBuilder, sequence));
        // After a failure only the code and the report matter; what the builder holds by then is
        // not checked.
        if (row.code != qv::ok) {
            EXPECT_TRUE(qv::handleError());
            continue;
        }
        EXPECT_EQ("- p p p tbl p", names(sequence.build().values()));
        std::string ranges;
        // The null value pushed first takes index 0 and moves the rest up by one. The child with
        // id 1 sits at index 2, so a stored range 2-3 is printed as 1-2, matching the ids in the
        // table.
        for (const orvek::RangeManager::Range& range : sequence.build().rangeManager()->ranges())
            ranges += (ranges.empty() ? "" : " ") + std::to_string(range.lower() - 1) + "-" +
                      std::to_string(range.upper() - 1);
        EXPECT_EQ(row.ranges, ranges);
    }

    // Without a range manager spans are not looked at.
    orvek::SequencePartial::Builder plain;
    // This span ends in the excluded child and fails with qv::null in the table above; here it
    // does no harm.
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoElementSequence(
                          parsed.doc, parsed.root, excluded, Spans{{node("0"), node("sx")}}, blobBuilder, plain));
    // Six children less the excluded sectPr.
    EXPECT_EQ(5u, plain.build().values().size());
}

// An object observer that only needs to exist.
class Watcher : public orvek::IObjectObserver {
public:
    qv::ECode onPrepared(const ObjectSPtr&) override { return qv::ok; }
};

class SequenceAsGroupTest : public TransformerTest {
protected:
    // Items a, b required; c, d optional; all in the namespace of prefix w.
    SequenceAsGroupTest() {
        const std::uint32_t presences[] = {GroupSequenceItem::required, GroupSequenceItem::required,
                                           GroupSequenceItem::optional, GroupSequenceItem::optional};
        const char* itemNames[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            // The second field is 1 for d alone, and d is the one member that the first test
            // expects without the canonical property.
            items[i] = GroupSequenceItem{presences[i], i == 3 ? 1u : 0u,
                                         orvek::DescriptorFactory::create(itemNames[i]), xml::NamespaceName("w"),
                                         xml::ElementName(itemNames[i])};
        }
    }
    qv::ECode explain(const std::string& children, ObjectSPtr& result) {
        // Kept in the fixture and not in a local variable, because the packing test asks for this
        // document after the call. The w prefix must be declared on the element itself, since the
        // item table names its namespace by prefix.
        parsed = parse("<w:seq xmlns:w='urn:w'>" + children + "</w:seq>");
        return XmlElementTransformer::explainSequenceAsGroup(
            groupDescriptor, items, 4, orvek::ObjectPartial::ESourceId::leg2(),
            xml::XmlElementFactory::create(parsed.root, parsed.doc, xml::XmlObject::borrowed), watcher, result);
    }

    // Tests may change the table: googletest builds a new fixture for each test, so a change does
    // not reach the others.
    GroupSequenceItem items[4];
    orvek::DescriptorSPtr groupDescriptor = orvek::DescriptorFactory::create("group");
    boost::shared_ptr<Watcher> watcher = boost::make_shared<Watcher>();
    Parsed parsed;
};

TEST_F(SequenceAsGroupTest, ChildrenFillTheSlotsOfTheItemTableInOnePass) {
    ObjectSPtr result;
    // The optional c is missing. The group still has four values, with slot 2 empty, so a value's
    // index equals its item's index.
    ASSERT_EQ(qv::ok, explain("<w:a/><w:b/><w:d/>", result));
    const orvek::GroupSPtr group = orvek::GroupPartial::downcast(result);
    EXPECT_EQ(groupDescriptor, group->descriptor());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg2(), group->source());
    ASSERT_EQ(4u, group->values().size());
    EXPECT_FALSE(group->values()[2]);
    for (std::size_t i : {0u, 1u, 3u}) {
        SCOPED_TRACE(i);
        const XmlBlobSPtr member = orvek::XmlBlobPartial::downcast(group->values()[i]);
        ASSERT_TRUE(member);
        EXPECT_EQ(items[i].descriptor, member->descriptor());
        EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg2(), member->source());
        EXPECT_TRUE(member->exist_crc()) << "finalised with the element checksum";
        EXPECT_EQ(i != 3, member->properties().has(orvek::BlobPartial::EProperties::canonical()));
        // Subscribing the same watcher a second time is refused, which shows that the transform
        // had already subscribed it. The refusal leaves a report, which the next line clears.
        EXPECT_EQ(qv::alreadyExists, member->subscribe(watcher)) << "the observer is subscribed";
        qv::handleError();
    }

    // The items are matched in order without going back. In "a c" the c meets the required b and
    // fails; in "a b d c" slot 2 was passed when d matched, so the late c counts as extra although
    // it is a known item. The comment also counts as a child and does not match b.
    struct Row {
        const char* children;
        const char* message;
    } rows[] = {
        {"<w:a/><w:c/>", "did not find a required child of sequence: item->name = b"},
        {"<w:a/>", "did not find a required child of sequence (at end): item->name = b"},
        {"<w:a/><w:b/><w:d/><w:x/>", "found extra child of sequence: child->name = x"},
        {"<w:a/><w:b/><w:d/><w:c/>", "found extra child of sequence: child->name = c"},
        {"<w:a/><!-- c --><w:b/>", "did not find a required child of sequence: item->name = b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.children);
        ObjectSPtr kept;
        EXPECT_EQ(qv::unexpected, explain(row.children, kept));
        EXPECT_EQ(row.message, message(qv::handleError()));
        // A failed call must not hand out a partly filled group.
        EXPECT_FALSE(kept);
    }

    // A skipped item consumes its child and leaves its slot empty.
    items[0].presence = GroupSequenceItem::skipped;
    ASSERT_EQ(qv::ok, explain("<w:a/><w:b/>", result));
    EXPECT_FALSE(orvek::GroupPartial::downcast(result)->values()[0]);
    // An item prefix the root does not declare.
    items[0].namespaceName = xml::NamespaceName("v");
    // Item a is still marked as skipped here, so the prefix has to resolve even for an item whose
    // child is not kept.
    EXPECT_EQ(qv::null, explain("<w:a/><w:b/>", result));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(SequenceAsGroupTest, PackingCopiesTheMembersInItemOrder) {
    ObjectSPtr result;
    ASSERT_EQ(qv::ok, explain("<w:a>1</w:a><w:b>2</w:b><w:d>4</w:d>", result));
    const orvek::GroupSPtr group = orvek::GroupPartial::downcast(result);
    const Parsed out = parse("<w:seq xmlns:w='urn:w'/>");
    const xml::XmlElementSPtr target = xml::XmlElementFactory::create(out.root, out.doc, xml::XmlObject::borrowed);
    orvek::XmlDocKeepAlive keepAlive;
    ObjectSPtr unused;
    // Slot 2 is empty and its item optional, so nothing is written for c and d follows b directly.
    ASSERT_EQ(qv::ok, XmlElementTransformer::packSequenceAsGroup(groupDescriptor, xml::NamespaceName("w"),
                                                                 xml::ElementName("seq"), items, 4, group, target,
                                                                 keepAlive, unused));
    EXPECT_EQ("<w:seq xmlns:w=\"urn:w\"><w:a>1</w:a><w:b>2</w:b><w:d>4</w:d></w:seq>", serialize(out.root));
    // Packing records the document that the members came from, here the one parsed by explain(),
    // in the keep-alive container.
    EXPECT_EQ(1u, keepAlive.count(parsed.doc));

    // A required slot left empty, or a group of another size.
    orvek::GroupPartial::Builder holes;
    // Four nulls match the item count, so the failure comes from the empty slot of the required a
    // and not from the size.
    holes.set_values(std::vector<ObjectSPtr>(4));
    EXPECT_EQ(qv::impossible, XmlElementTransformer::packSequenceAsGroup(
                                  groupDescriptor, xml::NamespaceName("w"), xml::ElementName("seq"), items, 4,
                                  holes.finalize(), target, keepAlive, unused));
    EXPECT_TRUE(qv::handleError());
    // This time the group is the good one with four values, but only three items are announced.
    EXPECT_EQ(qv::impossible, XmlElementTransformer::packSequenceAsGroup(
                                  groupDescriptor, xml::NamespaceName("w"), xml::ElementName("seq"), items, 3, group,
                                  target, keepAlive, unused));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(TransformerTest, ExplainedContainersPackBackIntoTheSameXml) {
    const Parsed parsed = parse("<root xmlns:w='urn:w' w:a='1' b='2'><w:p>x</w:p><w:q/><w:p>y</w:p></root>");
    orvek::DictionaryPartial::Builder attributes;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(
                          parsed.doc, parsed.root, blobBuilder, attributes));
    orvek::SetPartial::Builder children;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoElementSet(
                          parsed.doc, parsed.root, Ids{{xml::NamespaceName("w"), xml::ElementName("p")},
                                                       {xml::NamespaceName("w"), xml::ElementName("q")}},
                          blobBuilder, children));

    // Taken before packing, so that the last comparison can show whether packing moved nodes out
    // of the source tree or changed them.
    const std::string source = serialize(parsed.root);
    // The target declares the w prefix itself, because the declaration is not among the attribute
    // entries.
    const Parsed out = parse("<root xmlns:w='urn:w'/>");
    orvek::XmlDocKeepAlive keepAlive;
    // The attribute w:a is stored under @a, yet it has to come out with its prefix, so the name
    // must be taken from the stored attribute and not from the key.
    ASSERT_EQ(qv::ok, XmlElementTransformer::reformAttributeDictionary(attributes.finalize(), out.root, keepAlive));
    ASSERT_EQ(qv::ok, XmlElementTransformer::reformElementSet(children.finalize(), out.root, keepAlive,
                                                              XmlElementTransformer::ConfirmAllPredicate()));
    EXPECT_EQ(source, serialize(out.root));
    EXPECT_EQ(source, serialize(parsed.root)) << "the source tree is left as it was";
    // Attributes and children come from the same document, which is held once and not once per
    // call.
    EXPECT_EQ(1u, keepAlive.count(parsed.doc));

    // The predicate picks; a failing predicate ends the packing.
    const Parsed picked = parse("<root xmlns:w='urn:w'/>");
    orvek::SetPartial::Builder again;
    ASSERT_EQ(qv::ok, XmlElementTransformer::transformIntoElementSet(
                          parsed.doc, parsed.root, Ids{{xml::NamespaceName("w"), xml::ElementName("p")}},
                          blobBuilder, again));
    // Passes a plain vector of blobs in place of a set; the packing accepts both.
    const std::vector<BlobSPtr> values = again.build().values();
    ASSERT_EQ(qv::ok, XmlElementTransformer::reformElementSet(
                          values, picked.root, keepAlive, [](const XmlBlobSPtr& blob, bool& accept) {
                              // xmlNodeGetContent allocates the string, so it is freed after the
                              // comparison. The first w:p holds x and is turned down; the second
                              // holds y and is copied.
                              xmlChar* content = xmlNodeGetContent(blob->xmlElement()->node());
                              accept = xmlStrEqual(content, BAD_CAST "y");
                              xmlFree(content);
                              return qv::ok;
                          }));
    EXPECT_EQ("<root xmlns:w=\"urn:w\"><w:p>y</w:p></root>", serialize(picked.root));
    // The predicate's own code comes back to the caller unchanged, along with its report.
    EXPECT_EQ(qv::invalidArgument,
              XmlElementTransformer::reformElementSet(values, picked.root, keepAlive, [](const XmlBlobSPtr&, bool&) {
                  return QV_FAIL(qv::invalidArgument, nullptr);
              }));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(TransformerTest, PackingRefusesMissingTargetsAndValuesThatAreNoXmlBlobs) {
    const Parsed out = parse("<root/>");
    orvek::XmlDocKeepAlive keepAlive;
    // A blob of the base type, without any XML, to stand as the value that packing cannot write.
    const BlobSPtr plain = orvek::BlobPartial::Builder().finalize();
    orvek::DictionaryPartial::Builder dictionary;
    dictionary.mutable_pairs()->push_back(orvek::DictionaryPair::Builder().set_key("k").set_value(plain).finalize());
    const orvek::DictionarySPtr notXml = dictionary.finalize();
    struct Row {
        const char* name;
        // Stored as a function so that each call runs inside the loop, where its report is taken
        // before the next call starts.
        std::function<qv::ECode()> pack;
        qv::ECode code;
    } rows[] = {
        {"no dictionary", [&] { return XmlElementTransformer::reformElementDictionary(nullptr, out.root, keepAlive); },
         qv::null},
        {"no parent", [&] { return XmlElementTransformer::reformElementDictionary(notXml, nullptr, keepAlive); },
         qv::null},
        {"no set",
         [&] {
             return XmlElementTransformer::reformElementSet(orvek::SetSPtr(), out.root, keepAlive,
                                                            XmlElementTransformer::ConfirmAllPredicate());
         },
         qv::null},
        {"no node", [&] { return XmlElementTransformer::reformAttributeDictionary(notXml, nullptr, keepAlive); },
         qv::null},
        {"an element value that is no XML blob",
         [&] { return XmlElementTransformer::reformElementDictionary(notXml, out.root, keepAlive); }, qv::unexpected},
        {"an attribute value that is no XML blob",
         [&] { return XmlElementTransformer::reformAttributeDictionary(notXml, out.root, keepAlive); },
         qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, row.pack());
        EXPECT_TRUE(qv::handleError());
    }
    // The refused calls share this target, so one comparison at the end shows that none of them
    // wrote to it.
    EXPECT_EQ("<root/>", serialize(out.root));
}

// Only the leading "@" is removed, and it has to be there: "@val" gives val and "@" alone gives an
// empty name, while an empty key or plain "val" is refused.
TEST_F(TransformerTest, RemoveAttributeNamePrefix) {
    struct Row {
        const char* key;
        qv::ECode code;
        const char* name;
    } rows[] = {
        {"@val", qv::ok, "val"}, {"@", qv::ok, ""}, {"", qv::unexpected, "unchanged"}, {"val", qv::unexpected, "unchanged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // Set again for each row, so that a refused key can be seen to leave the output as it was.
        std::string name = "unchanged";
        EXPECT_EQ(row.code, XmlElementTransformer::removeAttributeNamePrefix(row.key, name));
        EXPECT_EQ(row.name, name);
        qv::handleError();
    }
}

} // namespace xml_element_transformer_test
