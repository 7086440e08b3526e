// The registry of relationship kinds whose targets are never shared.

#include "open_xml/part/unique_part_manager.h"

#include <gtest/gtest.h>

namespace unique_part_manager_test {

const char theChart[] = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char theSlide[] = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
const char thePackage[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";
const char theUniqueChartType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";

// Both helpers ask the factory anew on each call, so the lookups below pass freshly requested
// pointers, not the ones used to register.
ooxml::ContentTypeSPtr content(const char* text) { return ooxml::ContentTypeFactory::create(text); }
ooxml::RelationshipTypeSPtr type(const char* text) { return ooxml::RelationshipTypeFactory::create(text); }

TEST(UniquePartManagerTest, TypesAndPairs) {
    ooxml::UniquePartManager manager;
    EXPECT_FALSE(manager.isRegistered(content(theChart), type(thePackage))) << "empty";
    // With nothing registered, an empty content type must give false too, rather than fail.
    EXPECT_FALSE(manager.isRegistered(ooxml::ContentTypeSPtr(), type(theUniqueChartType)));

    // Each registration is made twice to show that a duplicate changes nothing.
    manager.registerPair(content(theChart), type(thePackage));
    manager.registerPair(content(theChart), type(thePackage));
    manager.registerRelationshipType(type(theUniqueChartType));
    manager.registerRelationshipType(type(theUniqueChartType));

    struct Row {
        const char* source;
        const char* relationship;
        bool unique;
    };
    // The pair matches only as a whole: the chart source with the package type is unique, but the
    // slide source or no source with that type is not. The chart relationship type was registered
    // alone, so it is unique from a slide and from no source. The last row differs from the
    // registered type only in the capital P and must miss, which pins the comparison as
    // case-sensitive.
    const Row rows[] = {
        {theChart, thePackage, true},
        {theSlide, thePackage, false},
        {nullptr, thePackage, false},
        {theSlide, theUniqueChartType, true},
        {nullptr, theUniqueChartType, true},
        {theChart, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/Package", false},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message; the null source needs a substitute because
        // std::string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(row.source ? row.source : "(none)") + " " + row.relationship);
        const ooxml::ContentTypeSPtr source = row.source ? content(row.source) : ooxml::ContentTypeSPtr();
        EXPECT_EQ(row.unique, manager.isRegistered(source, type(row.relationship)));
    }
}

} // namespace unique_part_manager_test
