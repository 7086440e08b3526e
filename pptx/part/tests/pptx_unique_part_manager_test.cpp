// The twelve relationship kinds whose targets a written presentation never
// shares between source parts.

#include "pptx/part/pptx_unique_part_manager.h"

#include "open_xml/part/tests/part_test_support.h"

namespace pptx_unique_part_manager_test {

// Checks which pairs of source content type and relationship type the unique part manager holds as
// not to be shared. Each row of one table is looked up in the global manager, which start-up must
// have made before the test runs. The rows that expect false show that an entry is bound to its
// source type and does not cover a relationship kind as a whole.
const std::string theTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string theContent = "application/vnd.openxmlformats-officedocument.";

TEST(PptxUniquePartManagerTest, TheTwelveEntries) {
    ASSERT_TRUE(pptx::gPptxUniquePartManager) << "made at start-up";
    // Thirteen rows expect true for twelve entries, because the chart entry applies to any source
    // and is asked for twice, once with no source and once from a slide. The diagramDrawing type
    // has a different base address, so the rows hold full relationship types.
    const struct {
        const char* source; // null: any
        std::string relationship;
        bool unique;
    } rows[] = {
        {"presentationml.notesMaster+xml", theTypes + "theme", true},
        {"presentationml.slideMaster+xml", theTypes + "theme", true},
        {"presentationml.handoutMaster+xml", theTypes + "theme", true},
        {nullptr, theTypes + "chart", true},
        {"presentationml.slide+xml", theTypes + "chart", true},
        {"drawingml.chart+xml", theTypes + "package", true},
        {"presentationml.slide+xml", theTypes + "diagramColors", true},
        {"presentationml.slide+xml", theTypes + "diagramData", true},
        {"presentationml.slide+xml", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing", true},
        {"presentationml.slide+xml", theTypes + "diagramLayout", true},
        {"presentationml.slide+xml", theTypes + "diagramQuickStyle", true},
        {"presentationml.slide+xml", theTypes + "comments", true},
        {"presentationml.slide+xml", theTypes + "notesSlide", true},
        // Shared freely: a slide's layout, images, a layout's master, the
        // theme of a slide.
        {"presentationml.slide+xml", theTypes + "slideLayout", false},
        {"presentationml.slide+xml", theTypes + "image", false},
        {"presentationml.slideLayout+xml", theTypes + "slideMaster", false},
        {"presentationml.slideLayout+xml", theTypes + "theme", false},
        {"presentationml.notesSlide+xml", theTypes + "diagramData", false},
        {nullptr, theTypes + "notesSlide", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.source ? row.source : "(any)") + " " + row.relationship);
        // A null source becomes an empty pointer, not a content type with an empty name.
        const ooxml::ContentTypeSPtr source =
            row.source ? ooxml::ContentTypeFactory::create(theContent + row.source) : ooxml::ContentTypeSPtr();
        // The last row shows that an empty source is no wildcard: notesSlide is registered for
        // slides, yet asking without a source gives false.
        EXPECT_EQ(row.unique, pptx::gPptxUniquePartManager->isRegistered(
                                  source, ooxml::RelationshipTypeFactory::create(row.relationship)));
    }
}

} // namespace pptx_unique_part_manager_test
