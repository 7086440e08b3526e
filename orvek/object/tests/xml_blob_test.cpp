/*
 * The tests parse short XML texts, wrap the root element or its first attribute in a blob, and
 * check equality, checksums, copying and dumping. The two blob helpers go through the builder that
 * computes the checksum; one test uses the generated builder instead to get an element blob
 * without one. Nodes stay part of their parsed document, so each wrapper is created together with
 * the document pointer.
 */
#include "orvek/object/xml_blob.h"

#include "core/xml/xml_attribute.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "orvek/object/object_factory.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <sstream>

namespace xml_blob_test {

using orvek::XmlBlob;
using orvek::XmlBlobSPtr;

// The root points into the tree that `doc` owns, so it must not be used once the document is gone.
struct Parsed {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
};

// A failed parse is recorded with EXPECT, because gtest's ASSERT macros cannot be used in a
// function that returns a value. The root then stays null.
Parsed parse(const std::string& text) {
    Parsed parsed;
    EXPECT_EQ(qv::ok, xml::XmlDoc::parse("test.xml", text, parsed.doc));
    if (parsed.doc)
        parsed.root = xmlDocGetRootElement(parsed.doc.get());
    return parsed;
}

// An element blob over the root of the text, checksummed by the builder.
XmlBlobSPtr elementBlob(const std::string& text) {
    // This local goes away on return while the blob lives on, so the tests rely on the element
    // wrapper holding the document it is given.
    const Parsed parsed = parse(text);
    XmlBlob::Builder builder;
    builder.set_xmlElement(xml::XmlElementFactory::create(parsed.root, parsed.doc, xml::XmlObject::borrowed));
    XmlBlobSPtr blob;
    EXPECT_EQ(qv::ok, builder.finalize(blob));
    return blob;
}

// An attribute blob over the root's first attribute.
XmlBlobSPtr attributeBlob(const std::string& text) {
    const Parsed parsed = parse(text);
    XmlBlob::Builder builder;
    // In libxml2 `properties` heads the list of attributes, so for <a x='1'/> the blob stands for
    // x.
    builder.set_xmlAttribute(
        xml::XmlAttributeFactory::create(parsed.root->properties, parsed.doc, xml::XmlObject::borrowed));
    XmlBlobSPtr blob;
    EXPECT_EQ(qv::ok, builder.finalize(blob));
    return blob;
}

TEST(XmlBlob, EqualityByChecksumConfirmedInDepth) {
    struct Row {
        const char* name;
        XmlBlobSPtr first, second;
        // Kept apart from `equal`, since the same checksum does not imply equal content: <a
        // x='1'>t</a> and <z x='1'>t</z> share one.
        bool sameCrc;
        bool equal;
    } rows[] = {
        {"equal XML from different documents", elementBlob("<a x='1'><b>t</b></a>"),
         elementBlob("<a x='1'><b>t</b></a>"), true, true},
        // The checksum leaves element names out; the comparison does not.
        {"only the names differ", elementBlob("<a x='1'>t</a>"), elementBlob("<z x='1'>t</z>"), true, false},
        {"other text", elementBlob("<a>t</a>"), elementBlob("<a>u</a>"), false, false},
        {"equal attributes", attributeBlob("<a x='1'/>"), attributeBlob("<b x='1'/>"), true, true},
        {"other attribute values", attributeBlob("<a x='1'/>"), attributeBlob("<a x='2'/>"), true, false},
        {"an element and an attribute", elementBlob("<a x='1'/>"), attributeBlob("<a x='1'/>"), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both the presence and the value must agree. Attribute blobs have no checksum and both
        // read the default value, so x='1' and x='2' count as the same here and only the
        // comparison tells them apart.
        EXPECT_EQ(row.sameCrc, row.first->exist_crc() == row.second->exist_crc() &&
                                   row.first->crc() == row.second->crc());
        // Starting from the wrong answer makes a call that never writes its result fail the check.
        bool equal = !row.equal;
        ASSERT_EQ(qv::ok, row.first->isEqual(row.second, equal));
        EXPECT_EQ(row.equal, equal);
        // Swapping the sides checks that equality is symmetric.
        ASSERT_EQ(qv::ok, row.second->isEqual(row.first, equal));
        EXPECT_EQ(row.equal, equal);
    }
    EXPECT_TRUE(elementBlob("<a/>")->exist_crc());
    EXPECT_FALSE(attributeBlob("<a x='1'/>")->exist_crc());
}

// One side has a checksum and the other has none, so the blob test must let the pair through to
// the deep comparison.
TEST(XmlBlob, WithoutTheChecksumTheComparisonDecidesAlone) {
    const Parsed first = parse("<a>t</a>");
    // The generated finalize computes nothing.
    const XmlBlobSPtr plain =
        orvek::XmlBlobPartial::Builder()
            .set_xmlElement(xml::XmlElementFactory::create(first.root, first.doc, xml::XmlObject::borrowed))
            .finalize();
    EXPECT_FALSE(plain->exist_crc());
    bool equal = true;
    ASSERT_EQ(qv::ok, plain->isEqual(elementBlob("<a>u</a>"), equal));
    EXPECT_FALSE(equal);
    ASSERT_EQ(qv::ok, plain->isEqual(elementBlob("<a>t</a>"), equal));
    EXPECT_TRUE(equal);
}

TEST(XmlBlob, BuildCopiesTheChecksummedBlobAndCloningKeepsTheType) {
    const XmlBlobSPtr source = elementBlob("<a><b/></a>");
    XmlBlob copy(*source);
    // The builder starts with the source's checksum. Once the element is replaced, build has to
    // compute it anew, or the copy would keep the checksum of <a><b/></a>.
    XmlBlob::Builder builder(*source);
    const Parsed other = parse("<c>other</c>");
    builder.set_xmlElement(xml::XmlElementFactory::create(other.root, other.doc, xml::XmlObject::borrowed));
    ASSERT_EQ(qv::ok, builder.build(copy));
    // The copy refers to the same node; the XML itself is not duplicated.
    EXPECT_EQ(other.root, copy.xmlElement()->node());
    EXPECT_NE(source->crc(), copy.crc());
    EXPECT_EQ(elementBlob("<c>other</c>")->crc(), copy.crc());

    orvek::ObjectSPtr object;
    // This overload hands out a base pointer, and the object behind it must still report the XML
    // blob type.
    ASSERT_EQ(qv::ok, XmlBlob::Builder(*source).finalize(object));
    EXPECT_EQ(orvek::XmlBlobPartial::staticInprocId(), object->runtimeInprocId());
    EXPECT_TRUE(orvek::ObjectFactory::isParent(orvek::BlobPartial::staticInprocId(),
                                               orvek::XmlBlobPartial::staticInprocId()));
}

TEST(XmlBlob, Dump) {
    std::ostringstream element;
    ASSERT_EQ(qv::ok, elementBlob("<a><b>t</b></a>")->dump(element));
    // Position 0 means that the text starts with the heading; the exact indentation is left open.
    EXPECT_EQ(0u, element.str().find("Xml blob:\n<a>"));
    EXPECT_NE(std::string::npos, element.str().find("<b>t</b>"));
    std::ostringstream attribute;
    ASSERT_EQ(qv::ok, attributeBlob("<a x='1'/>")->dump(attribute));
    EXPECT_EQ("Xml blob:\nx=\"1\"\n", attribute.str());
}

} // namespace xml_blob_test
