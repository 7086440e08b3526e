// Drawing, OLE object and control ids blanked and given afresh, control
// names made unique, and shapetypes taken out and put back before first use.

#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/content/activex_object.h"
#include "docx/content/drawing.h"
#include "docx/content/shapetype.h"
#include "docx/part/tests/docx_part_test_support.h"

#include "orvek/object/set.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace content_ids_test {

using docxtest::Body;
using docx::ActiveXObject;
using docx::Drawing;
using docx::Shapetype;

docx::DocxDocumentContextSPtr context(const std::vector<std::string>& arguments = {}) {
    return docxtest::docxContext(arguments);
}

// The attributes are joined straight to the tag name, so a caller starts them with a blank.
std::string docPr(const std::string& attributes) { return "<w:r><w:drawing><wp:inline><wp:docPr" + attributes + "/></wp:inline></w:drawing></w:r>"; }

TEST(DrawingIdsTest, IndexNumbersGoAndComeBack) {
    // The digits of " Text Box 7 " are trailing only once the white space is trimmed, and the
    // blank before them goes as well. "42" is all digits and leaves an empty name. The last name
    // ends in a two-byte UTF-8 letter, which must survive whole.
    const struct {
        const char* in;
        const char* out;
    } names[] = {{"Picture 12", "Picture"}, {"Chart3", "Chart"}, {" Text Box 7 ", "Text Box"},
                 {"42", ""},            {"Logo", "Logo"},       {"Bild\xc3\xa9 1", "Bild\xc3\xa9"}};
    for (const auto& name : names) {
        SCOPED_TRACE(name.in);
        EXPECT_EQ(name.out, Drawing::removeTrailingIndexNumber(name.in));
    }
    EXPECT_EQ("Logo 8", Drawing::appendTrailingIndexNumber("Logo", 8));
    // An empty name gets no blank before the number.
    EXPECT_EQ("9", Drawing::appendTrailingIndexNumber("", 9));

    // Three cases in one paragraph: a name with a number, a name that is only a number, and no
    // name at all.
    Body body("<w:p>" + docPr(" id=\"3\" name=\"Picture 3\"") + docPr(" id=\"17\" name=\"12\"") + docPr(" id=\"5\"") +
                  "</w:p>",
              docxtest::theOtherNamespaces);
    // Read before the scrub, which empties the ids. The largest id is on the middle drawing, so
    // neither the first nor the last one simply wins.
    EXPECT_EQ(17, Drawing::highestDocPrId(body.root));
    ASSERT_EQ(qv::ok, Drawing::scrubDocPrId(body.root));
    // A name of digits becomes an empty attribute, but a drawing without a name does not gain one.
    EXPECT_EQ("<w:p>" + docPr(" id=\"\" name=\"Picture\"") + docPr(" id=\"\" name=\"\"") + docPr(" id=\"\"") + "</w:p>",
              body.inner());
    // With an offset of 100 the counter hands out 101, 102 and 103. The empty name becomes "102"
    // without a blank, and the unnamed drawing uses up a number for its id alone.
    ASSERT_EQ(qv::ok, Drawing::regenerateDocPrId(body.root, context({"--docx.debug.wpDocPrIdOffset=100"})));
    EXPECT_EQ("<w:p>" + docPr(" id=\"101\" name=\"Picture 101\"") + docPr(" id=\"102\" name=\"102\"") +
                  docPr(" id=\"103\"") + "</w:p>",
              body.inner());

    // Counters start above the ids of parts written unchanged.
    const docx::DocxDocumentContextSPtr ids = context();
    // The arguments are the highest drawing, object and shape ids in use, so the next ones are 18,
    // 5 and 10.
    ids->reserveIds(17, 4, 9);
    EXPECT_EQ(18, ids->nextDrawingId());
    EXPECT_EQ(5, ids->nextObjectId());
    EXPECT_EQ(10, ids->nextShapeId());
    // Reserving less than what was already given must not turn a counter back: 18 was handed out,
    // so 19 follows.
    ids->reserveIds(1, 1, 1);
    EXPECT_EQ(19, ids->nextDrawingId());

    // Without a "wp" declaration nothing changes.
    Body bare("<w:p><w:r><w:drawing><x:docPr xmlns:x=\"urn:x\" id=\"3\" name=\"Picture 3\"/></w:drawing></w:r></w:p>");
    const std::string before = bare.inner();
    // The element is called docPr but stands in another namespace, and the scrub still reports
    // success.
    ASSERT_EQ(qv::ok, Drawing::scrubDocPrId(bare.root));
    EXPECT_EQ(before, bare.inner());
}

// The shape and the OLEObject share one w:object, which is how the regeneration pairs them.
std::string ole(const std::string& shapeId, const std::string& objectId, const std::string& shape = "<v:shape id=\"\"/>") {
    return "<w:r><w:object>" + shape + "<o:OLEObject ShapeID=\"" + shapeId + "\" ObjectID=\"" + objectId +
           "\"/></w:object></w:r>";
}
// A name of "-" leaves the w:name attribute out, which differs from an empty name.
std::string control(const std::string& name, const std::string& shapeId = "", const std::string& shape = "<v:shape id=\"\"/>") {
    return "<w:r><w:object>" + shape + "<w:control r:id=\"rId1\" w:shapeid=\"" + shapeId + "\"" +
           (name == "-" ? "" : " w:name=\"" + name + "\"") + "/></w:object></w:r>";
}

TEST(ObjectIdsTest, OleObjectsAndControlsShareTheShapeNumbers) {
    Body body("<w:p>" + ole("_x0000_i1025", "_1394") + control("CommandButton1", "_x0000_i1026",
                                                                 "<v:shape id=\"_x0000_i1026\" type=\"#t\"/>") +
                  "</w:p>",
              docxtest::theOtherNamespaces);
    std::int64_t object = 0;
    std::int64_t shape = 0;
    ActiveXObject::highestIds(body.root, object, shape);
    EXPECT_EQ(1394, object);
    // Shape ids such as _x0000_i1025 do not raise the shape number, whereas the object id _1394
    // counts as 1394.
    EXPECT_EQ(0, shape);
    // The shapetype scrub removes shape ids; the object scrubs blank the rest.
    ASSERT_EQ(qv::ok, Shapetype::scrubShapetypeIds(body.root));
    ASSERT_EQ(qv::ok, ActiveXObject::scrubOLEObjectObjectIDs(body.root));
    ASSERT_EQ(qv::ok, ActiveXObject::scrubActiveXObjectShapes(body.root));
    // The shapes lose the id attribute altogether, while ShapeID, ObjectID and w:shapeid stay as
    // empty attributes to be filled later.
    EXPECT_EQ("<w:p>" + ole("", "", "<v:shape/>") + control("CommandButton1", "", "<v:shape type=\"#t\"/>") + "</w:p>",
              body.inner());
    const docx::DocxDocumentContextSPtr ids = context();
    // Both calls must get the same context: the OLE object takes shape number 1, so the control
    // continues with 2.
    ASSERT_EQ(qv::ok, ActiveXObject::regenerateOLEObjectObjectIDs(body.root, ids));
    ASSERT_EQ(qv::ok, ActiveXObject::regenerateActiveXObjectShapes(body.root, ids));
    // The shape's new id is written after its type because the scrub removed the attribute and the
    // regeneration appends it.
    EXPECT_EQ("<w:p>" + ole("1", "_1", "<v:shape id=\"1\"/>") +
                  control("CommandButton1", "2", "<v:shape type=\"#t\" id=\"2\"/>") + "</w:p>",
              body.inner());
    ActiveXObject::highestIds(body.root, object, shape);
    // The plain decimal ids just written do count, unlike the earlier ones.
    EXPECT_EQ(2, shape);

    // A shape outside the OLE object's w:object leaves its ShapeID empty.
    Body apart("<w:p><w:r><w:pict><v:shape/></w:pict></w:r><w:r><w:object><o:OLEObject ShapeID=\"\" ObjectID=\"\"/>"
               "</w:object></w:r></w:p>",
               docxtest::theOtherNamespaces);
    // The object number does not depend on finding a shape, so ObjectID still becomes _1.
    ASSERT_EQ(qv::ok, ActiveXObject::regenerateOLEObjectObjectIDs(apart.root, context()));
    EXPECT_EQ("<w:p><w:r><w:pict><v:shape/></w:pict></w:r><w:r><w:object><o:OLEObject ShapeID=\"\" ObjectID=\"_1\"/>"
              "</w:object></w:r></w:p>",
              apart.inner());
}

TEST(ObjectIdsTest, ControlNamesBecomeUnique) {
    // In the first row the second control takes CommandButton1_1, so the third, which had that
    // name from the start, collides with it and becomes CommandButton1_1_1. In the last row the
    // first unnamed control stays unnamed, and the second counts as a repeat of the empty name and
    // gets "_1".
    const struct {
        const char* name;
        std::vector<std::string> in, out;
    } rows[] = {
        {"repeats get suffixes", {"CommandButton1", "CommandButton1", "CommandButton1_1"},
         {"CommandButton1", "CommandButton1_1", "CommandButton1_1_1"}},
        {"case matters", {"A", "a", "A"}, {"A", "a", "A_1"}},
        {"controls without a name", {"-", "-"}, {"-", "_1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string in = "<w:p><w:r><w:object><v:shape/></w:object></w:r>";
        // Both texts start with an object that holds no control, which the renaming has to leave
        // alone.
        std::string out = in;
        for (const std::string& name : row.in)
            in += control(name);
        for (const std::string& name : row.out)
            out += control(name);
        Body body(in + "</w:p>", docxtest::theOtherNamespaces);
        ASSERT_EQ(qv::ok, ActiveXObject::unifyControlNames(body.root));
        EXPECT_EQ(out + "</w:p>", body.inner());
        // A successful renaming leaves no pending error behind.
        EXPECT_EQ(nullptr, qv::handleError());
    }

    // X and each allowed suffix from X_1 upwards are taken, so the final X finds no free name.
    std::string all = "<w:p>" + control("X");
    for (int i = 1; i <= ActiveXObject::theMaxControlNameSuffix; ++i)
        all += control("X_" + std::to_string(i));
    Body full(all + control("X") + "</w:p>", docxtest::theOtherNamespaces);
    EXPECT_EQ(qv::unexpected, ActiveXObject::unifyControlNames(full.root));
    EXPECT_EQ("Failed to generate a new unique name for the control", docxtest::takeMessages());
}

// Its id is what a shape's type "#_x0000_t75" refers to after the "#".
const std::string theShapetype = "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\"/>";

// An empty argument omits the attribute. The imagedata carries an id to show that the scrub
// touches shapes only.
std::string shape(const std::string& type, const std::string& id = "") {
    return "<w:r><w:pict><v:shape" + (id.empty() ? "" : " id=\"" + id + "\"") +
           (type.empty() ? "" : " type=\"" + type + "\"") + "><v:imagedata id=\"keep\"/></v:shape></w:pict></w:r>";
}

// The shapetypes of a part, as the document's set.
orvek::SetSPtr extract(Body& body) {
    orvek::XmlBlob::Builder builder;
    builder.set_source(orvek::ObjectPartial::ESourceId::base());
    std::vector<orvek::BlobSPtr> blobs;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_EQ(qv::ok, Shapetype::extractShapetypes(body.doc, body.root, builder, blobs));
    orvek::SetPartial::Builder set;
    set.set_type(orvek::SetPartial::EType::completeConsolidation());
    *set.mutable_values() = blobs;
    return set.finalize();
}

// The steps build on one another: the document filled from the base part serves the later updates,
// first alone and then with the leg's templates as fallback.
TEST(ShapetypeTest, TemplatesLeaveAndComeBackBeforeFirstUse) {
    Body base("<w:p><w:r><w:pict>" + theShapetype + "<v:shape id=\"a\" type=\"#_x0000_t75\"/></w:pict></w:r></w:p>",
              docxtest::theOtherNamespaces);
    Shapetype document;
    document.setShapetypes(extract(base));
    ASSERT_EQ(1u, document.shapetypes()->values().size());
    // Extraction takes the template only; the shape keeps its id until a scrub.
    EXPECT_EQ("<w:p><w:r><w:pict><v:shape id=\"a\" type=\"#_x0000_t75\"/></w:pict></w:r></w:p>", base.inner());

    Body scrubbed("<w:p><w:r><w:pict>" + theShapetype + "<v:rect id=\"r\"/><v:oval id=\"o\"/></w:pict></w:r>" +
                      shape("#_x0000_t75", "s") + "</w:p>",
                  docxtest::theOtherNamespaces);
    ASSERT_EQ(qv::ok, Shapetype::scrubShapetypeIds(scrubbed.root));
    EXPECT_EQ("<w:p><w:r><w:pict><v:rect/><v:oval/></w:pict></w:r>" + shape("#_x0000_t75") + "</w:p>",
              scrubbed.inner());

    // Covers a shape without a type, two uses of one template and a type that no template answers.
    // Only the first use gets a copy, and the unknown type passes without an error.
    Body packed("<w:p>" + shape("") + shape("#_x0000_t75") + shape("#_x0000_t75") + shape("#legOnly") + "</w:p>",
                docxtest::theOtherNamespaces);
    ASSERT_EQ(qv::ok, document.updateShapetypes(packed.root));
    EXPECT_EQ("<w:p>" + shape("") + "<w:r><w:pict>" + theShapetype +
                  "<v:shape type=\"#_x0000_t75\"><v:imagedata id=\"keep\"/></v:shape></w:pict></w:r>" +
                  shape("#_x0000_t75") + shape("#legOnly") + "</w:p>",
              packed.inner());

    // A template only a leg had serves the leg's shape; the base's wins a shared id.
    Body leg("<w:p><w:r><w:pict><v:shapetype id=\"legOnly\"/><v:shapetype id=\"_x0000_t75\" leg=\"1\"/></w:pict></w:r></w:p>",
             docxtest::theOtherNamespaces);
    Shapetype legDocument;
    // The leg's second template repeats the base's id with a leg attribute, which would show in
    // the result if the wrong one were chosen.
    legDocument.setShapetypes(extract(leg));
    // The table of templates is built anew in each update, so a fallback added after the first
    // update takes effect in the next.
    document.addFallbackShapetypes(legDocument);
    Body again("<w:p>" + shape("#legOnly") + shape("#_x0000_t75") + "</w:p>", docxtest::theOtherNamespaces);
    ASSERT_EQ(qv::ok, document.updateShapetypes(again.root));
    EXPECT_EQ("<w:p><w:r><w:pict><v:shapetype id=\"legOnly\"/>"
              "<v:shape type=\"#legOnly\"><v:imagedata id=\"keep\"/></v:shape></w:pict></w:r>"
              "<w:r><w:pict>" + theShapetype +
                  "<v:shape type=\"#_x0000_t75\"><v:imagedata id=\"keep\"/></v:shape></w:pict></w:r></w:p>",
              again.inner());

    // The walk that places them visits the tree it leaves, templates placed included.
    Body visited("<w:p>" + shape("#legOnly") + shape("#_x0000_t75") + "</w:p>", docxtest::theOtherNamespaces);
    std::vector<xmlNode*> seen;
    ASSERT_EQ(qv::ok, document.updateShapetypes(visited.root, [&seen](xmlNode* node) { seen.push_back(node); }));
    std::vector<xmlNode*> walked;
    // Walked after the update, so the placed copies are included; comparing pointers proves the
    // same nodes in the same order.
    for (xmlNode* node = visited.root; node; node = xml::XmlElement::nextDocElement(node, visited.root))
        walked.push_back(node);
    EXPECT_EQ(walked, seen);
}

TEST(ShapetypeTest, FailuresOfTheUpdate) {
    Shapetype document;
    // The missing "#" is found before the template is looked up, so this fails although the
    // document has no templates.
    Body bad("<w:p>" + shape("_x0000_t75") + "</w:p>", docxtest::theOtherNamespaces);
    EXPECT_EQ(qv::unexpected, document.updateShapetypes(bad.root));
    EXPECT_EQ("bad shape.type field", docxtest::takeMessages());

    Body left("<w:p><w:r><w:pict>" + theShapetype + "</w:pict></w:r></w:p>", docxtest::theOtherNamespaces);
    EXPECT_EQ(qv::impossible, document.updateShapetypes(left.root));
    qv::resetError();

    Body noId("<w:p><w:r><w:pict><v:shapetype/></w:pict></w:r></w:p>", docxtest::theOtherNamespaces);
    document.setShapetypes(extract(noId));
    // The part has no shape and no v namespace: the failure comes from reading the stored
    // templates, before the tree is looked at.
    Body plain("<w:p/>");
    EXPECT_EQ(qv::null, document.updateShapetypes(plain.root)) << "every update fails with a template without id";
    qv::resetError();

    // Without a "v" declaration nothing is taken out.
    Body bare("<w:p><w:r><w:pict><x:shapetype xmlns:x=\"urn:x\" id=\"t\"/></w:pict></w:r></w:p>");
    // The local name matches, but the element is not in v, so the set stays empty.
    EXPECT_EQ(0u, extract(bare)->values().size());
}

} // namespace content_ids_test
