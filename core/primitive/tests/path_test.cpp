/*
 * Checks how a path is taken apart and put back together purely as text, with the delimiter passed
 * to the methods that need one. The tests are mostly tables: a loop builds a fresh path for each
 * row through makePath, calls the method under test and compares the exact string, with
 * SCOPED_TRACE naming the row that failed. The tests share no changing state, so they can run in
 * any order. Expected values were chosen around the edges: empty text, a lone or doubled
 * delimiter, leading dots and the root.
 */
#include "core/primitive/system/path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace path_test {

using primitive::Path;

// The two policies part ways on a name whose last dot is also its first character: for ".rels",
// kLeading gives extension ".rels" and an empty base name, while kNotLeading gives no extension
// and base name ".rels".
const Path::IsolateExtensionPolicy kLeading = Path::fromLeadingDot;
const Path::IsolateExtensionPolicy kNotLeading = Path::notFromLeadingDot;

// The returned pointer keeps the path alive to the end of the calling expression, so the tests can
// chain a method call directly onto it.
primitive::PathSPtr makePath(const std::string& text) {
    primitive::PathPartial::Builder builder;
    builder.set_value(text);
    return builder.finalize();
}

TEST(PathTest, NameDirectoryAndParentDirectory) {
    // The name is what follows the last delimiter and the directory what precedes it. The parent
    // first drops one ending delimiter, so "a/b/" has directory "a/b" but parent "a". "/a" and "a"
    // both give an empty directory: the root is not told apart here.
    struct Row { const char* value; const char* name; const char* directory; const char* parent; } rows[] = {
        {"a/b/c", "c", "a/b", "a/b"},
        {"a/b/", "", "a/b", "a"},
        {"a/b", "b", "a", "a"},
        {"a/", "", "a", ""},
        {"a", "a", "", ""},
        {"/a", "a", "", ""},
        {"/", "", "", ""},
        {"", "", "", ""},
        {"a//", "", "a/", "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const primitive::PathSPtr path = makePath(row.value);
        EXPECT_EQ(row.name, path->name('/'));
        EXPECT_EQ(row.directory, path->directory('/'));
        EXPECT_EQ(row.parent, path->parentDirectory('/'));
    }
    // The delimiter is an argument: '/' is an ordinary character under '\\'.
    EXPECT_EQ("b/c", makePath("a\\b/c")->name('\\'));
    EXPECT_EQ("a", makePath("a\\b/c")->directory('\\'));
}

TEST(PathTest, Extension) {
    // The last dot of the last component starts the extension, which includes the dot and comes
    // back in lower case. A dot in a folder name does not count, and under the two named policies
    // "." and ".." have no extension.
    struct Row { const char* value; Path::IsolateExtensionPolicy policy; const char* extension; } rows[] = {
        {"word/media/Image1.PNG", kLeading, ".png"},
        {"_rels/.rels", kLeading, ".rels"},
        {"_rels/.rels", kNotLeading, ""},
        {".rels", kLeading, ".rels"},
        {"word/document", kLeading, ""},
        {"word.d/file", kLeading, ""},
        {"word.d/", kLeading, ""},
        {"a/..", kLeading, ""},
        {"..", kLeading, ""},
        {"..", kNotLeading, ""},
        {"a/.", kLeading, ""},
        {".", kLeading, ""},
        {"archive.tar.gz", kLeading, ".gz"},
        {".tar.gz", kNotLeading, ".gz"},
        {"name.", kLeading, "."},
        {"name.", kNotLeading, "."},
        {"a/B.Ä", kLeading, ".\xc3\x84"}, // only ASCII letters change case
        {"", kLeading, ""},
        // A policy without a name makes no exception for a leading dot.
        {"_rels/.rels", static_cast<Path::IsolateExtensionPolicy>(7), ".rels"},
        {"a/.", static_cast<Path::IsolateExtensionPolicy>(7), "."},
    };
    for (const Row& row : rows) {
        // The same text occurs under several policies, so the trace needs the policy to identify
        // the row.
        SCOPED_TRACE(std::string(row.value) + " policy " + std::to_string(row.policy));
        const primitive::FileExtensionSPtr extension = makePath(row.value)->extension('/', row.policy);
        // A path without an extension must still yield an object, not a null pointer; a null would
        // end the test before it is dereferenced.
        ASSERT_TRUE(extension);
        EXPECT_EQ(row.extension, extension->value());
        // Nil is expected exactly when the text is empty, so "name.", whose extension is ".", is
        // not nil.
        EXPECT_EQ(row.extension[0] == '\0', extension->isNil());
    }
    EXPECT_EQ(".txt", makePath("dir.x\\FILE.TXT")->extension('\\', kLeading)->value());
    EXPECT_TRUE(makePath("dir.x\\file")->extension('\\', kLeading)->isNil());
}

TEST(PathTest, BaseNameAndFilenameIndex) {
    // The index is the run of digits and underscores that ends the base name, found after the
    // extension is removed: "slide_12.xml" gives "_12" and "b_1_2" gives "_1_2".
    struct Row { const char* value; Path::IsolateExtensionPolicy policy; const char* baseName; const char* index; } rows[] = {
        {"word/media/image1.png", kLeading, "image1", "1"},
        {"_rels/.rels", kLeading, "", ""},
        {"_rels/.rels", kNotLeading, ".rels", ""},
        {"archive.tar.gz", kLeading, "archive.tar", ""},
        {"a/..", kLeading, "..", ""},
        {"slide_12.xml", kLeading, "slide_12", "_12"},
        {"image.png", kLeading, "image", ""},
        {"2013.xml", kLeading, "2013", "2013"},
        {"a/b_1_2", kLeading, "b_1_2", "_1_2"},
        {"dir/", kLeading, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const primitive::PathSPtr path = makePath(row.value);
        EXPECT_EQ(row.baseName, path->baseName('/', row.policy));
        EXPECT_EQ(row.index, path->getFilenameIndex('/', row.policy));
    }
}

TEST(PathTest, ReplaceFilenameIndex) {
    // The new index takes the place of the base name's ending digits, or is added when there are
    // none, and the extension returns in lower case. An empty index just removes the digits, as
    // "a/2013" becoming "a/" shows.
    struct Row { const char* value; const char* index; const char* result; } rows[] = {
        {"ppt/slides/slide7.xml", "12", "ppt/slides/slide12.xml"},
        {"slide.xml", "4", "slide4.xml"},
        {"slide_12.xml", "9", "slide_9.xml"}, // only digits are cut
        {"word/media/image1.PNG", "2", "word/media/image2.png"},
        {"_rels/.rels", "3", "_rels/3.rels"},
        {"a/2013", "", "a/"},
        // A root-level name keeps its leading delimiter.
        {"/slide3.xml", "7", "/slide7.xml"},
        {"dir/", "5", "dir/5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.result, makePath(row.value)->replaceFilenameIndex('/', kLeading, std::string(row.index)));
    }
    // The index can also be given as a number, and zero is written out as "0" rather than treated
    // as no index.
    EXPECT_EQ("ppt/slides/slide12.xml", makePath("ppt/slides/slide7.xml")->replaceFilenameIndex('/', kLeading, 12u));
    EXPECT_EQ("a0.b", makePath("a99.b")->replaceFilenameIndex('/', kLeading, std::uint64_t(0)));
}

TEST(PathTest, AppendFilenameIndexRepeatsTheTrailingIndex) {
    // The results are the base name without its ending digits, then its whole old index, then "_"
    // and the number. For "image1_1" and 2 that is "image1_", "1_1" and "_2", giving
    // "image1_1_1_2"; for "slide_12" the underscore doubles. The last row needs the full unsigned
    // 64-bit range.
    struct Row { const char* value; std::uint64_t index; const char* result; } rows[] = {
        {"image1.png", 3, "image1_3.png"},
        {"image.png", 3, "image_3.png"},
        {"word/media/image1.png", 1, "word/media/image1_1.png"},
        {"word/media/image1_1.png", 2, "word/media/image1_1_1_2.png"},
        {"ppt/slides/slide_12.xml", 3, "ppt/slides/slide__12_3.xml"},
        {"/a.XML", 1, "/a_1.xml"},
        {"noext", 18446744073709551615u, "noext_18446744073709551615"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.result, makePath(row.value)->appendFilenameIndex('/', kLeading, row.index));
    }
}

TEST(PathTest, EvaluateRelativeDotNotation) {
    // Each ".." cancels the component before it, even an empty one, as in "a//../b". With nothing
    // left to cancel it stays in a relative path: in "a/../../b" the first removes "a" and the
    // second remains, giving "../b".
    struct Row { const char* value; const char* result; } rows[] = {
        {"", ""},
        {"word/../media/./a.png", "media/a.png"},
        {"/word/../a.xml", "/a.xml"},
        {"../../a", "../../a"},
        {"a/../../b", "../b"},
        {"/word/..", "/"},
        {"a/b/", "a/b/"},
        {"a/./", "a/"},
        {"a/b/..", "a"},
        {"a/b/c/../../d", "a/d"},
        {"./a", "a"},
        {"a//../b", "a/b"},
        {"no/dots/here", "no/dots/here"},
        {"a/..", ""},
        {".", ""},
        // The root stays: ".." never climbs above it.
        {"/..", "/"},
        {"/../a", "/a"},
        {"/word/../../x", "/x"},
        // A relative path never turns into the root.
        {"a/../", ""},
        {"./", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.result, makePath(row.value)->evaluateRelativeDotNotation('/'));
    }
}

TEST(PathTest, IsChild) {
    // Only direct children count: the value must be the directory followed by a name with no
    // further delimiter. The directory has to be given with its ending delimiter, so "a/b" does
    // not match "a/bc" although the text begins with it.
    struct Row { const char* value; const char* directory; bool child; } rows[] = {
        {"a/b/c", "a/b/", true},
        {"a/b/c", "a/", false},
        {"a/b/c/", "a/b/", false},
        {"a/bc", "a/b", false},
        {"a/bc", "a/b/", false},
        {"/word/media/image1.png", "/word/media/", true},
        {"/word/media/image1.png", "/word/", false},
        {"/a", "/", true},
        {"a", "", false},
        {"x/b/c", "a/b/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value) + " in " + row.directory);
        EXPECT_EQ(row.child, makePath(row.value)->isChild('/', row.directory));
    }
}

TEST(PathTest, SplitKeepsEmptyComponents) {
    // The number of components is one more than the number of delimiters, so an empty path still
    // gives one empty component.
    struct Row { const char* value; std::vector<std::string> components; } rows[] = {
        {"a/b/c", {"a", "b", "c"}},
        {"/a/", {"", "a", ""}},
        {"a//b", {"a", "", "b"}},
        {"", {""}},
        {"/", {"", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // The vector starts with an entry so that the comparison fails if split appends instead of
        // replacing the contents.
        std::vector<std::string> components = {"left over"};
        makePath(row.value)->split('/', components);
        EXPECT_EQ(row.components, components);
    }
    EXPECT_TRUE(primitive::IsDelimiter('/')('/'));
    EXPECT_FALSE(primitive::IsDelimiter('/')('\\'));
}

} // namespace path_test
