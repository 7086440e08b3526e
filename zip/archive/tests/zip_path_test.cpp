/*
 * Pins down how archive paths behave as text: building and comparing them, telling folders from
 * direct children, and taking the extension. Paths come from the factory or from a builder, and
 * are then only queried. The last two tests run tables of rows, where a trace names the failing
 * row. The tests share no state, so a new case can be added as one more row.
 */
#include "zip/archive/zip_path.h"

#include <gtest/gtest.h>

#include <string>

namespace zip_path_test {

using zip::ZipPath;
using zip::ZipPathFactory;

TEST(ZipPathTest, KeepsTheTextAndComparesBytes) {
    const zip::ZipPathSPtr relative = ZipPathFactory::create("word/document.xml");
    EXPECT_EQ("word/document.xml", relative->value()) << "no '/' is added";
    EXPECT_TRUE(relative->exist_value());

    const zip::ZipPathSPtr path = ZipPathFactory::create("/word/document.xml");
    EXPECT_TRUE(path->isEqual(ZipPathFactory::create("/word/document.xml")));
    EXPECT_FALSE(path->isEqual(relative));
    EXPECT_FALSE(path->isEqual(ZipPathFactory::create("/Word/Document.xml")));
    // A null pointer is a legal argument and compares unequal.
    EXPECT_FALSE(path->isEqual(zip::ZipPathSPtr()));
    // Embedded zero bytes count like any other byte.
    EXPECT_FALSE(ZipPathFactory::create(std::string("/a\0b", 4))->isEqual(ZipPathFactory::create("/a")));

    zip::ZipPathPartial::Builder builder;
    // The first finalize hands over the built path, so the null result expected next depends on
    // this order.
    EXPECT_EQ("/x", builder.set_value("/x").finalize()->value());
    EXPECT_FALSE(builder.finalize()) << "finalize leaves the builder empty";
    zip::ZipPathPartial::Builder abandoned(new ZipPath);
    abandoned.set_value("dropped"); // deleted with the builder
}

TEST(ZipPathTest, DirectoryAndChild) {
    struct Row {
        const char* path;
        const char* directory;
        bool child;
    };
    const Row rows[] = {
        {"/a/b", "/a/", true},
        {"/a/b/", "/a/", false},   // a folder is no child
        {"/a/b", "/a", false},     // the folder must end with '/'
        {"/a/b/c", "/a/", false},  // not direct
        {"/word/media/image1.png", "/word/media/", true},
        {"/word/media/image1.png", "/word/", false},
        {"/a", "/", true},
        {"/ab", "/a", false},
        {"a", "", false},          // no delimiter at all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " in " + row.directory);
        const zip::ZipPathSPtr path = ZipPathFactory::create(row.path);
        EXPECT_EQ(row.child, path->isChild(row.directory));
        // The overloads taking text and a path object must agree on each row.
        EXPECT_EQ(row.child, path->isChild(*ZipPathFactory::create(row.directory)));
    }
    EXPECT_TRUE(ZipPathFactory::create("/a/")->isDirectory());
    EXPECT_TRUE(ZipPathFactory::create("/")->isDirectory());
    EXPECT_FALSE(ZipPathFactory::create("/a")->isDirectory());
    // Empty text has no last character to test, yet must give a plain false.
    EXPECT_FALSE(ZipPathFactory::create("")->isDirectory());
    EXPECT_EQ('/', ZipPath::delimiter());
}

TEST(ZipPathTest, Extension) {
    struct Row {
        const char* path;
        ZipPath::IsolateExtensionPolicy policy;
        const char* extension;
    };
    // The last dot of the last name counts, and the result is lower case: "/word/document.XML"
    // gives ".xml". The policy matters when that dot starts the name, as in ".rels".
    const Row rows[] = {
        {"/word/document.XML", ZipPath::notFromLeadingDot, ".xml"},
        {"/_rels/.rels", ZipPath::fromLeadingDot, ".rels"},
        {"/_rels/.rels", ZipPath::notFromLeadingDot, ""},
        {"/word/media.d/image", ZipPath::notFromLeadingDot, ""}, // the dot is in a folder name
        {"/a/archive.tar.gz", ZipPath::notFromLeadingDot, ".gz"},
        {"/noext", ZipPath::fromLeadingDot, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Rows without an extension still need a non-null result, because value() is called on it.
        EXPECT_EQ(row.extension, ZipPathFactory::create(row.path)->extension(row.policy)->value());
    }
}

} // namespace zip_path_test
