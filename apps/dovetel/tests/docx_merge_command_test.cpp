// Merge mode for word-processing documents from the command line: inputs
// passed through whole, packages refused, parts no handler knows, and the
// comments left out of the result.

#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"
#include "open_xml/document/tests/test_package.h"
#include "zip/archive/tests/archive_fixture.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <map>
#include <string>

namespace fs = boost::filesystem;

namespace docx_merge_command_test {

using dovetel_test::readFile;
using dovetel_test::RunResult;
using packagetest::Package;

const char theWord[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
using dovetel_test::theWordTypes;

std::string wordXml(const std::string& root, const std::string& inner) {
    return "<w:" + root + " xmlns:w=\"" + theWord + "\">" + inner + "</w:" + root + ">";
}

// A package whose main document holds the text.
Package wordPackage(const std::string& text, const std::string& application = "Editor") {
    return dovetel_test::wordPackage(
        wordXml("document", "<w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body>"), application);
}

class DocxMergeCommandTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    RunResult merge(const std::string& base, const std::string& leg1, const std::string& leg2,
                    const std::string& options = std::string()) {
        fs::remove_all(dir / "logs");
        fs::remove(dir / "result.docx");
        // The parsed parts' releases still queued at exit are run, not
        // dropped, so a leak checker sees only real leaks.
        return run("-m -b '" + base + "' -1 '" + leg1 + "' -2 '" + leg2 + "' -r result.docx --memory.profiling 1 " +
                   options);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::map<std::string, std::string> result() {
        const auto entries = packagetest::readEntries(path("result.docx"));
        return std::map<std::string, std::string>(entries.begin(), entries.end());
    }

    // Status 2, no result and no temporary file, the fragments in the log.
    void expectFailure(const RunResult& r, const std::vector<std::string>& fragments) {
        EXPECT_EQ(2, r.status) << r.log;
        EXPECT_FALSE(fs::exists(dir / "result.docx"));
        EXPECT_EQ(0u, temporaryFiles());
        for (const std::string& fragment : fragments)
            EXPECT_NE(std::string::npos, r.log.find(fragment)) << fragment << "\n" << r.log;
    }
};

// When two of the three inputs are byte-identical the changed one is the
// result, byte for byte, whatever the files hold: the packages are never read.
TEST_F(DocxMergeCommandTest, ByteIdenticalInputsGiveTheChangedFile) {
    wordPackage("base").write(path("base.docx"));
    wordPackage("changed").write(path("changed.docx"));
    writeFile("plain.docx", "not a package at all\n");
    writeFile("other.docx", "another text\n");
    const struct {
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* expected;
    } rows[] = {
        {"base.docx", "base.docx", "changed.docx", "changed.docx"},
        {"base.docx", "changed.docx", "base.docx", "changed.docx"},
        {"base.docx", "changed.docx", "changed.docx", "changed.docx"},
        {"plain.docx", "plain.docx", "other.docx", "other.docx"},
        {"plain.docx", "base.docx", "base.docx", "base.docx"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " " + row.leg1 + " " + row.leg2);
        const RunResult r = merge(row.base, row.leg1, row.leg2);
        EXPECT_EQ(0, r.status) << r.log;
        EXPECT_EQ(readFile(dir / row.expected), readFile(dir / "result.docx"));
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// Three different files of which one lacks, or doubles, the main document
// are refused, naming the file.
TEST_F(DocxMergeCommandTest, PackagesWithoutOneMainDocumentAreRefused) {
    wordPackage("base").write(path("base.docx"));
    wordPackage("one").write(path("leg1.docx"));
    Package noMain;
    noMain.xml("/word/other.xml", wordXml("document", ""), theWordTypes + "document.main+xml")
        .rel("/", {"rId1", "officeDocument", "word/other.xml"});
    noMain.write(path("nomain.docx"));
    const std::string types = "<?xml version=\"1.0\"?><Types "
                              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    const std::string main = wordXml("document", "<w:body/>");
    ziptest::writeCrafted(path("twice.docx"),
                          {{"[Content_Types].xml", types},
                           {"_rels/.rels", packagetest::relationshipsXml({{"rId1", "officeDocument", "word/document.xml"}})},
                           {"word/document.xml", main},
                           {"word/document.xml", main}});
    for (const char* leg2 : {"nomain.docx", "twice.docx"}) {
        SCOPED_TRACE(leg2);
        expectFailure(merge("base.docx", "leg1.docx", leg2),
                      {"unrecognized(120)",
                       "Only valid files of the expected type can be merged. One or more files could be either "
                       "corrupted or in another file format: filename = " +
                           std::string(leg2),
                       "The files could not be merged."});
    }
}

// A main document part whose root is no w:document fails the merge,
// naming the part and the root, whichever input holds it.
TEST_F(DocxMergeCommandTest, MainDocumentWithAnotherRootIsRefused) {
    const char* const roles[] = {"base", "leg 1", "leg 2"};
    for (int bad = 0; bad < 3; ++bad) {
        SCOPED_TRACE(roles[bad]);
        const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
        for (int i = 0; i < 3; ++i) {
            const std::string body = "<w:body><w:p><w:r><w:t>text " + std::to_string(i) + "</w:t></w:r></w:p></w:body>";
            dovetel_test::wordPackage(wordXml(i == bad ? "hdr" : "document", body), "Editor").write(path(names[i]));
        }
        expectFailure(merge("base.docx", "leg1.docx", "leg2.docx"),
                      {"unable(117)", "the main document part holds no w:document: root = w:hdr",
                       "the part could not be merged: path = /word/document.xml", "The files could not be merged."});
    }
}

// A part of a kind no handler knows that differs in all three inputs
// fails the merge, naming the part and saying that both legs changed it
// and no merge rule exists for it; no result file is left.
TEST_F(DocxMergeCommandTest, UnknownPartThatDiffersEverywhereFails) {
    const std::string customType = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
    const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
    for (int i = 0; i < 3; ++i) {
        Package package = wordPackage("text");
        package.xml("/docProps/custom.xml", "<Properties xmlns=\"urn:custom\">" + std::to_string(i) + "</Properties>",
                    customType)
            .rel("/", {"rId3",
                       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
                       "docProps/custom.xml"});
        package.write(path(names[i]));
    }
    expectFailure(merge("base.docx", "leg1.docx", "leg2.docx"),
                  {"unable(117)",
                   "unknown open xml part: part->path()->value() = /docProps/custom.xml, "
                   "part->contentType()->value().c_str() = " +
                       customType,
                   "both legs changed the custom document properties (/docProps/custom.xml) differently, and no "
                   "merge rule exists for that part",
                   "the part could not be merged: path = /docProps/custom.xml", "The files could not be merged."});
}

// Comments are not merged: three inputs that all hold them give a result
// without the comments part and without a relationship to it, and the log
// says what was dropped.
TEST_F(DocxMergeCommandTest, CommentsAreDroppedWithAWarning) {
    const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
    const char* const applications[] = {"Editor", "Editor 2", "Editor"};
    for (int i = 0; i < 3; ++i) {
        Package package = wordPackage("text", applications[i]);
        package.xml("/word/comments.xml", wordXml("comments", "<w:comment w:id=\"0\"/>"), theWordTypes + "comments+xml")
            .rel("/word/document.xml", {"rId1", "comments", "comments.xml"});
        if (i == 2)
            package.binary("/word/media/image1.png", "pixels", "image/png")
                .rel("/word/document.xml", {"rId2", "image", "media/image1.png"});
        package.write(path(names[i]));
    }
    const RunResult r = merge("base.docx", "leg1.docx", "leg2.docx");
    ASSERT_LE(r.status, 1) << r.log;
    const auto entries = result();
    EXPECT_EQ(0u, entries.count("/word/comments.xml"));
    ASSERT_EQ(1u, entries.count("/[Content_Types].xml"));
    EXPECT_EQ(std::string::npos, entries.at("/[Content_Types].xml").find("comments"));
    ASSERT_EQ(1u, entries.count("/word/_rels/document.xml.rels"));
    const std::string& rels = entries.at("/word/_rels/document.xml.rels");
    EXPECT_EQ(std::string::npos, rels.find("comments")) << rels;
    EXPECT_NE(std::string::npos, rels.find("media/image1.png")) << rels;
    EXPECT_NE(std::string::npos, entries.at("/docProps/app.xml").find("Editor 2"));
    EXPECT_NE(std::string::npos,
              r.log.find("the comments of /word/comments.xml in the base document and their anchors are "
                         "dropped"))
        << r.log;
    EXPECT_EQ(0u, temporaryFiles());
}

// The parts that extend the comments (their states, ids and dates) leave
// the result with them, with their relationships and content types: when
// every input holds the same or different ones, and when leg 1 added them.
TEST_F(DocxMergeCommandTest, CommentCompanionsGoWithTheComments) {
    const std::string companions[] = {"commentsExtended", "commentsIds", "commentsExtensible"};
    const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
    const char* const applications[] = {"Editor", "Editor 2", "Editor 3"};
    const struct {
        const char* name;
        bool everywhere;
        bool differing;
    } rows[] = {
        {"the same in every input", true, false},
        {"different in every input", true, true},
        {"added in leg 1", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < 3; ++i) {
            Package package = wordPackage("text", applications[i]);
            if (row.everywhere || i == 1) {
                package.xml("/word/comments.xml", wordXml("comments", "<w:comment w:id=\"0\"/>"),
                            theWordTypes + "comments+xml")
                    .rel("/word/document.xml", {"rId1", "comments", "comments.xml"});
                int id = 2;
                const std::string content = row.differing ? std::to_string(i) : "0";
                for (const std::string& name : companions) {
                    package.xml("/word/" + name + ".xml", "<x:" + name + " xmlns:x=\"urn:x\">" + content + "</x:" +
                                name + ">", theWordTypes + name + "+xml")
                        .rel("/word/document.xml", {"rId" + std::to_string(id++),
                                                    "http://schemas.microsoft.com/office/2011/relationships/" + name,
                                                    name + ".xml"});
                }
            }
            package.write(path(names[i]));
        }
        const RunResult r = merge("base.docx", "leg1.docx", "leg2.docx");
        ASSERT_LE(r.status, 1) << r.log;
        const auto entries = result();
        for (const auto& entry : entries) {
            EXPECT_EQ(std::string::npos, entry.first.find("comments")) << entry.first;
            if (entry.first == "/[Content_Types].xml" || entry.first.find(".rels") != std::string::npos) {
                EXPECT_EQ(std::string::npos, entry.second.find("comments")) << entry.first << "\n" << entry.second;
            }
        }
        EXPECT_EQ(1u, entries.count("/word/document.xml"));
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// Settings that both legs changed: a setting one leg added stands in the
// schema's order, revision ids and proofing state are left out, values
// changed apart settle to the fixed defaults; a view changed apart cannot
// be settled and fails the merge, naming it.
TEST_F(DocxMergeCommandTest, SettingsChangedByBothLegs) {
    const std::string rsids = "<w:rsids><w:rsidRoot w:val=\"00A1\"/><w:rsid w:val=\"00A1\"/>";
    const std::string settings[3] = {
        "<w:zoom w:percent=\"100\"/><w:proofState w:spelling=\"clean\"/><w:defaultTabStop w:val=\"1080\"/>" +
            rsids + "</w:rsids><w:decimalSymbol w:val=\",\"/>",
        "<w:zoom w:percent=\"120\"/><w:proofState w:spelling=\"clean\"/><w:defaultTabStop w:val=\"360\"/>"
        "<w:evenAndOddHeaders/>" +
            rsids + "<w:rsid w:val=\"00B2\"/></w:rsids><w:decimalSymbol w:val=\",\"/>",
        "<w:zoom w:val=\"fullPage\" w:percent=\"80\"/><w:proofState w:spelling=\"dirty\"/>"
        "<w:defaultTabStop w:val=\"1440\"/>" +
            rsids + "<w:rsid w:val=\"00C3\"/></w:rsids><w:decimalSymbol w:val=\".\"/>",
    };
    const char* const names[] = {"base.docx", "leg1.docx", "leg2.docx"};
    for (int i = 0; i < 3; ++i) {
        Package package = wordPackage("text");
        package.xml("/word/settings.xml", wordXml("settings", settings[i]), theWordTypes + "settings+xml")
            .rel("/word/document.xml", {"rId1", "settings", "settings.xml"});
        package.write(path(names[i]));
    }
    // Until the main document merges by its content, it is kept whole and counted as a conflict.
    const RunResult r = merge("base.docx", "leg1.docx", "leg2.docx");
    ASSERT_LE(r.status, 1) << r.log;
    const auto entries = result();
    ASSERT_EQ(1u, entries.count("/word/settings.xml"));
    std::string merged = entries.at("/word/settings.xml");
    merged.erase(std::remove(merged.begin(), merged.end(), '\n'), merged.end());
    EXPECT_NE(std::string::npos,
              merged.find("<w:zoom w:val=\"bestFit\" w:percent=\"100\"/>  <w:defaultTabStop w:val=\"720\"/>  "
                          "<w:evenAndOddHeaders/>  <w:decimalSymbol w:val=\".\"/></w:settings>"))
        << merged;

    // A view changed apart.
    const char* const views[] = {"normal", "web", "outline"};
    for (int i = 0; i < 3; ++i) {
        Package package = wordPackage("text");
        package.xml("/word/settings.xml", wordXml("settings", std::string("<w:view w:val=\"") + views[i] + "\"/>"),
                    theWordTypes + "settings+xml");
        package.write(path(names[i]));
    }
    expectFailure(merge("base.docx", "leg1.docx", "leg2.docx"),
                  {"unable to explain docx word setting: view",
                   "unable to explain docx word setting: (const char*)node->name = view"});
}

// Each option group's values given on the command line reach the merge:
// one paragraph both legs edit apart merges word by word, with or without
// change marks, or is a conflict when the options keep it whole.
TEST_F(DocxMergeCommandTest, CommandLineOptionsReachTheMerge) {
    wordPackage("one two three four five six").write(path("base.docx"));
    wordPackage("one 2 three four five six").write(path("leg1.docx"));
    wordPackage("one two three four five 6").write(path("leg2.docx"));
    const struct {
        const char* options;
        int status;
        bool marked;
    } rows[] = {
        {"", 0, false},
        {"--docx.merge.trackChanges 1", 0, true},
        {"--docx.merge.wordByWord no", 1, false},
        {"--orvek.merge.text.maxChangedPercentage 0 --orvek.merge.text.maxLessChangesBonus 0", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        const RunResult r = merge("base.docx", "leg1.docx", "leg2.docx", row.options);
        ASSERT_EQ(row.status, r.status) << r.log;
        const auto entries = result();
        const std::string& document = entries.at("/word/document.xml");
        EXPECT_EQ(row.marked, document.find("<w:ins ") != std::string::npos) << document;
        if (row.status == 0) {
            EXPECT_NE(std::string::npos, document.find("<w:t>2</w:t>")) << document;
            EXPECT_NE(std::string::npos, document.find("<w:t>6</w:t>")) << document;
        }
        // The program's revision text is written into the content types.
        EXPECT_NE(std::string::npos,
                  entries.at("/[Content_Types].xml").find("Vandrel Software - Rev. dovetel-files/"));
    }
}

} // namespace docx_merge_command_test
