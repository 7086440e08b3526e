// Part names: the path algebra, the relative form, file-name indices and
// the hash of the part maps.

#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace part_path_test {

using ooxml::PartPath;
using ooxml::PartPathFactory;
using ooxml::PartPathSPtr;

PartPathSPtr path(const std::string& text) { return PartPathFactory::create(text); }

// A trailing '/' makes the text a folder: its name is empty, directory is the folder itself and
// parentDirectory goes one level up. For a file both give the folder that holds it.
TEST(PartPathTest, NamesAndFolders) {
    struct Row {
        const char* text;
        bool absolute;
        const char* name;
        const char* baseName;
        const char* directory;
        const char* parentDirectory;
    };
    // The edges are the root, which is its own parent, and texts without any '/', whose directory
    // is "/". In ".rels" the extension starts at the leading dot, so nothing is left for the base
    // name.
    const Row rows[] = {
        {"/word/document.xml", true, "document.xml", "document", "/word/", "/word/"},
        {"/word/media/", true, "", "", "/word/media/", "/word/"},
        {"/word/", true, "", "", "/word/", "/"},
        {"/", true, "", "", "/", "/"},
        {"document.xml", false, "document.xml", "document", "/", "/"},
        {"", false, "", "", "/", "/"},
        {"/_rels/.rels", true, ".rels", "", "/_rels/", "/_rels/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const PartPathSPtr p = path(row.text);
        EXPECT_EQ(row.absolute, p->isAbsolute());
        EXPECT_EQ(row.name, p->name());
        EXPECT_EQ(row.baseName, p->baseName(PartPath::fromLeadingDot));
        EXPECT_EQ(row.directory, p->directory()->value());
        EXPECT_EQ(row.parentDirectory, p->parentDirectory()->value());
        // Checked last, after the calls above had their chance to alter the path.
        EXPECT_EQ(row.text, p->value()) << "the receiver never changes";
    }
}

TEST(PartPathTest, DotSegmentsJoinsAndExtensions) {
    // A ".." removes the segment before it: in "/word/a/../../b.xml" the first takes "a" and the
    // second "word". A leading ".." has nothing to remove and stays.
    const std::pair<const char*, const char*> dots[] = {
        {"/word/../customXml/item1.xml", "/customXml/item1.xml"},
        {"/word/./styles.xml", "/word/styles.xml"},
        {"../media/a.png", "../media/a.png"},
        {"/word/a/../../b.xml", "/b.xml"},
        {"/word/document.xml", "/word/document.xml"},
    };
    for (const auto& row : dots) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(row.second, path(row.first)->evaluateRelativeDotNotation()->value());
    }
    EXPECT_EQ("/word/media/image1.png", (*path("/word/") + *path("media/image1.png"))->value());
    // Joining is plain concatenation: no '/' is put in, so a folder needs its trailing '/' before
    // a name is added.
    EXPECT_EQ("/wordx.xml", (*path("/word") + *path("x.xml"))->value());
    EXPECT_EQ("/word/_rels/document.xml.rels",
              (*path("/word/_rels/document.xml") + *primitive::FileExtensionFactory::create(".rels"))->value());
    EXPECT_EQ(".rels", path("/_rels/.rels")->extension(PartPath::fromLeadingDot)->value());
    // The extension comes back in lower case, while the path keeps its own spelling.
    EXPECT_EQ(".png", path("/word/media/image1.PNG")->extension(PartPath::fromLeadingDot)->value());
}

// The relative form drops the leading folders both paths share, then writes one "../" for each
// base folder left. From "/x/y/" to "/a.xml" nothing but the root is shared, so two steps up give
// "../../a.xml".
TEST(PartPathTest, MakeRelative) {
    struct Row {
        const char* target;
        const char* base;
        const char* relative;
    };
    // Folders are compared as whole segments: "slides" and "slideLayouts" begin alike, yet only
    // "/ppt/" is shared.
    const Row rows[] = {
        {"/word/media/image1.png", "/word/", "media/image1.png"},
        {"/word/media/image1.png", "/", "word/media/image1.png"},
        {"/customXml/item1.xml", "/word/", "../customXml/item1.xml"},
        {"/word/document.xml", "/word/document.xml", ""},
        // A base without a trailing '/' names a folder with its last segment.
        {"/word/media/image1.png", "/word/document.xml", "../media/image1.png"},
        {"/ppt/slides/slide1.xml", "/ppt/slideLayouts/", "../slides/slide1.xml"},
        {"/a.xml", "/x/y/", "../../a.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.target) + " from " + row.base);
        EXPECT_EQ(row.relative, path(row.target)->makeRelative(*path(row.base))->value());
    }
}

// Replacing strips the digits at the end of the base name before it writes the number; appending
// keeps them and adds '_' and the number.
TEST(PartPathTest, FilenameIndices) {
    struct Row {
        const char* text;
        std::uint64_t n;
        const char* replaced;
        const char* appended;
    };
    // All trailing digits go at once, so image12 becomes image3, not image13. A name without
    // digits just gains the number, and the extension comes out in lower case.
    const Row rows[] = {
        {"/ppt/slides/slide3.xml", 7, "/ppt/slides/slide7.xml", "/ppt/slides/slide3_7.xml"},
        {"/word/media/image.png", 7, "/word/media/image7.png", "/word/media/image_7.png"},
        {"/word/media/image1.png", 1, "/word/media/image1.png", "/word/media/image1_1.png"},
        {"/word/media/image1.png", 2, "/word/media/image2.png", "/word/media/image1_2.png"},
        {"/word/media/image12.JPEG", 3, "/word/media/image3.jpeg", "/word/media/image12_3.jpeg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.replaced, path(row.text)->replaceFilenameIndex(PartPath::fromLeadingDot, row.n)->value());
        EXPECT_EQ(row.appended, path(row.text)->appendFilenameIndex(PartPath::fromLeadingDot, row.n)->value());
    }
}

// The part maps hash the text with the character-range formula (seed ^=
// c + 0x9e3779b9 + (seed << 6) + (seed >> 2)) and compare it byte for
// byte: letter case makes another key.
TEST(PartPathTest, HasherKeysByExactText) {
    const PartPath::hasher hasher;
    // No characters, so the seed keeps its start value 0.
    EXPECT_EQ(0u, hasher(path("")));
    // With a seed of 0 both shifts give 0, which leaves the constant plus the character.
    EXPECT_EQ(0x9e3779b9u + 'a', hasher(path("a")));
    // The state after the first character, which the second one is mixed into. Byte 0xc3 is 195,
    // or -61 as a signed char; widened to 64 bits that sets the high bits, so treating it as 195
    // would give another hash.
    const std::uint64_t seed = 0x9e3779b9u + '/';
    // A byte above 0x7f is widened as a signed character.
    EXPECT_EQ(seed ^ (std::uint64_t(-61) + 0x9e3779b9u + (seed << 6) + (seed >> 2)), hasher(path("/\xc3")));

    // The one class is named twice since it serves both as hash and as equality; with the default
    // equality the set would compare pointers.
    std::unordered_set<PartPathSPtr, PartPath::hasher, PartPath::hasher> parts;
    EXPECT_TRUE(parts.insert(path("/word/document.xml")).second);
    EXPECT_FALSE(parts.insert(path("/word/document.xml")).second) << "equal by text, not by pointer";
    EXPECT_TRUE(parts.insert(path("/word/Document.xml")).second);
    EXPECT_EQ(2u, parts.size());
}

TEST(PartPathTest, BuilderAndFactoriesMakeNewValues) {
    const zip::ZipPathSPtr zipPath = zip::ZipPathFactory::create("/word/document.xml");
    // A zip path converts through the builder, and the value then counts as set.
    const PartPathSPtr fromZip = ooxml::PartPathPartial::Builder(*zipPath).finalize();
    EXPECT_EQ("/word/document.xml", fromZip->value());
    EXPECT_TRUE(fromZip->exist_value());
    // Finalizing without a value is allowed; the has-bit is what tells this from a path set to
    // some text.
    EXPECT_FALSE(ooxml::PartPathPartial::Builder().finalize()->exist_value());

    const ooxml::ContentTypeSPtr first = ooxml::ContentTypeFactory::create("image/png");
    const ooxml::ContentTypeSPtr second = ooxml::ContentTypeFactory::create("image/png");
    // The factory makes a new object on each call here, so equality has to go by text and pointer
    // comparison would miss equal types.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->isEqual(second));
    EXPECT_FALSE(first->isEqual(ooxml::ContentTypeFactory::create("image/PNG")));
    EXPECT_FALSE(first->isEqual(ooxml::ContentTypeSPtr()));
}

} // namespace part_path_test
