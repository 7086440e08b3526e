/*
 * Checks the value types for paths, local paths, file extensions and raw bytes. A value comes
 * either from a factory in one call or from a builder, whose finalize hands the object over as a
 * shared pointer and leaves the builder empty. Presence is tracked apart from content, so the
 * tests ask exist_ methods as well as the values. Several tests end with a builder that is never
 * finalized, to exercise the deletion of its object.
 */
#include "core/primitive/data/data.h"
#include "core/primitive/system/file_extension.h"
#include "core/primitive/system/local_path.h"
#include "core/primitive/system/path.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace value_test {

// A path type of another module, built the way such types reuse the path builder.
class TestPath : public primitive::Path {
public:
    // Only declared here, because the builder creates a TestPath and so needs the complete class.
    class Builder;
};
typedef boost::shared_ptr<TestPath> TestPathSPtr;

class TestPath::Builder : public primitive::PathPartial::Builder {
public:
    Builder() : Builder(new TestPath) {}
    // The base works on the same object but is told it is borrowed, so object_ stays the only
    // owner and the object is not deleted twice.
    explicit Builder(TestPath* object) : primitive::PathPartial::Builder(object, Borrowed()), object_(object) {}
    // The base is released first, then object_ gives up the pointer, which leaves the shared
    // pointer as sole owner.
    TestPathSPtr finalize() {
        release();
        return TestPathSPtr(object_.release());
    }

private:
    std::unique_ptr<TestPath> object_;
};

TEST(PathBuilderTest, HasBitsAndFinalize) {
    primitive::PathPartial::Builder builder;
    *builder.mutable_value() = "a/b";
    primitive::PathSPtr path = builder.finalize();
    ASSERT_TRUE(path);
    EXPECT_EQ("a/b", path->value());
    EXPECT_TRUE(path->exist_value());
    EXPECT_FALSE(builder.finalize()) << "finalize leaves the builder empty";

    primitive::PathPartial::Builder cleared;
    // Clearing takes back both the text and the mark that a value was set.
    primitive::PathSPtr empty = cleared.set_value("x").clear_value().finalize();
    EXPECT_FALSE(empty->exist_value());
    EXPECT_EQ("", empty->value());

    // Over a given object; a builder never finalized deletes it (the leak
    // checker of the sanitizer build would tell).
    primitive::PathPartial::Builder abandoned(new primitive::Path);
    abandoned.set_value("dropped");
}

TEST(PathBuilderTest, DerivedPathTypeReusesTheBuilder) {
    TestPath::Builder builder;
    builder.set_value("/word/media/image1.png");
    TestPathSPtr path = builder.finalize();
    ASSERT_TRUE(path);
    EXPECT_EQ("/word/media/image1.png", path->value());
    // Only the part after the last slash matters for the extension, and fromLeadingDot keeps the
    // dot: the result is ".png", not "png".
    EXPECT_EQ(".png", path->extension('/', primitive::Path::fromLeadingDot)->value());

    TestPath::Builder abandoned;
    abandoned.set_value("dropped");
}

TEST(LocalPathTest, LocalizeToPlatform) {
    struct Row { const char* text; const char* localized; } rows[] = {
        {"/tmp/x/", "/tmp/x"}, {"/", "/"}, {"x//", "x/"}, {"", ""}, {"a/b", "a/b"}, {"x/", "x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // At most one trailing slash is dropped, so "x//" becomes "x/". A lone "/" stays, since
        // dropping it would lose the root.
        EXPECT_EQ(row.localized, primitive::LocalPath::localizeToPlatform(row.text));
        const primitive::LocalPathSPtr path = primitive::LocalPathFactory::create(row.text);
        EXPECT_EQ(row.localized, path->value());
        // Holds for the empty text too: a path created from "" counts as set.
        EXPECT_TRUE(path->exist_value());
    }
}

TEST(FileExtensionTest, NilEqualityAndFactory) {
    ASSERT_TRUE(primitive::FileExtension::nil);
    EXPECT_TRUE(primitive::FileExtension::nil->isNil());
    EXPECT_EQ("", primitive::FileExtension::nil->value());

    // The factory keeps the text as it is.
    const primitive::FileExtensionSPtr upper = primitive::FileExtensionFactory::create("XML");
    EXPECT_EQ("XML", upper->value());
    EXPECT_FALSE(upper->isNil());

    const primitive::FileExtensionSPtr xml = primitive::FileExtensionFactory::create(".xml");
    // Equality goes by the text, case included, and not by the object. A null pointer equals
    // nothing here, while an extension made from "" equals nil.
    EXPECT_TRUE(xml->isEqual(primitive::FileExtensionFactory::create(".xml")));
    EXPECT_FALSE(xml->isEqual(primitive::FileExtensionFactory::create(".XML")));
    EXPECT_FALSE(xml->isEqual(primitive::FileExtensionFactory::create(".xm")));
    EXPECT_FALSE(xml->isEqual(primitive::FileExtensionSPtr()));
    EXPECT_TRUE(primitive::FileExtension::nil->isEqual(primitive::FileExtensionFactory::create("")));
}

TEST(FileExtensionTest, LessThanOrdersFromTheGreatestText) {
    typedef bool (*Less)(const primitive::FileExtensionSPtr&, const primitive::FileExtensionSPtr&);
    // The comparator is given explicitly because the default would order the shared pointers and
    // not their texts.
    std::map<primitive::FileExtensionSPtr, int, Less> byExtension(&primitive::FileExtensionPartial::lessThan);
    for (const char* text : {".png", ".jpeg", ".xml", ".rels", ".xm", ".png", ""})
        byExtension.emplace(primitive::FileExtensionFactory::create(text), 0);

    std::vector<std::string> order;
    for (const auto& entry : byExtension)
        order.push_back(entry.first->value());
    // Descending text order: ".xml" comes before its own prefix ".xm", and the empty text is last.
    // Seven texts give six entries, as the second ".png" is equivalent to the first and is not
    // inserted.
    const std::vector<std::string> expected = {".xml", ".xm", ".rels", ".png", ".jpeg", ""};
    EXPECT_EQ(expected, order);
}

TEST(DataTest, BuilderAndFactoryKeepEveryByte) {
    // The length is given because a string made from the bare literal would stop at the zero byte
    // and hold only "a".
    const std::string bytes("a\0b\xff", 4);
    const primitive::DataSPtr made = primitive::DataFactory::create(bytes);
    EXPECT_EQ(bytes, made->bytes());
    EXPECT_EQ(4u, made->bytes().size());
    EXPECT_TRUE(made->exist_bytes());

    primitive::Data::Builder builder;
    // Appending twice through the pointer gives 8 bytes, the zero bytes included.
    builder.mutable_bytes()->append(bytes).append(bytes);
    const primitive::DataSPtr filled = builder.finalize();
    EXPECT_EQ(bytes + bytes, filled->bytes());
    EXPECT_FALSE(builder.finalize());

    primitive::Data::Builder cleared;
    const primitive::DataSPtr empty = cleared.set_bytes("x").clear_bytes().finalize();
    EXPECT_FALSE(empty->exist_bytes());
    EXPECT_TRUE(empty->bytes().empty());

    primitive::Data::Builder abandoned(new primitive::Data);
    abandoned.set_bytes("dropped");
}

} // namespace value_test
