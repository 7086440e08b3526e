// Input metadata: fields, has-bits and the type registration of the
// abstract class, through a derived metadata type as the formats make one.

#include "open_xml/object/ooxml_metadata.h"

#include "core/error/qverror.h"
#include "orvek/object/object_factory.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace metadata_test {

// The smallest concrete metadata type: convertToGroup is stubbed to succeed, as these tests look
// only at fields and type.
class TestMetadata : public ooxml::OoxmlMetadata {
public:
    class Builder : public ooxml::OoxmlMetadataPartial::Builder {
    public:
        Builder() : ooxml::OoxmlMetadataPartial::Builder(new TestMetadata) {}
        // The cast is valid because the constructor above handed the base builder a TestMetadata.
        boost::shared_ptr<TestMetadata> finalize() {
            return boost::static_pointer_cast<TestMetadata>(orvek::ObjectPartial::Builder::finalize());
        }
    };
    qv::ECode convertToGroup(orvek::GroupSPtr&) override { return qv::ok; }
};

TEST(OoxmlMetadataTest, FieldsHasBitsAndType) {
    const auto empty = TestMetadata::Builder().finalize();
    // An unset date reads as not_a_date_time, so readers get a defined value even before they ask
    // exist_modifiedDate.
    EXPECT_TRUE(empty->modifiedDate().is_not_a_date_time());
    EXPECT_FALSE(empty->exist_modifiedDate() || empty->exist_author() || empty->exist_documentRevision());

    const boost::posix_time::ptime when(boost::gregorian::date(2012, 3, 4), boost::posix_time::hours(5));
    TestMetadata::Builder builder;
    builder.set_author("Ann").set_modifiedDate(when).set_documentRevision("r7");
    // The setters are inherited and do not return the derived builder, so finalize is called on
    // the variable to get a TestMetadata pointer.
    const auto metadata = builder.finalize();
    EXPECT_EQ("Ann", metadata->author());
    EXPECT_EQ(when, metadata->modifiedDate());
    EXPECT_EQ("r7", metadata->documentRevision());
    EXPECT_TRUE(metadata->exist_modifiedDate() && metadata->exist_author() && metadata->exist_documentRevision());

    // TestMetadata registers no type of its own and therefore reports the id of the metadata layer
    // it derives from.
    EXPECT_EQ(ooxml::OoxmlMetadataPartial::staticInprocId(), metadata->runtimeInprocId());
    EXPECT_TRUE(orvek::ObjectFactory::isA(metadata, orvek::ObjectPartial::staticInprocId()));
}

} // namespace metadata_test
