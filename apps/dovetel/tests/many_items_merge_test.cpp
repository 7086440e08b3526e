// Merges of documents with many notes, hyperlinks or formatting runs, the
// inputs made here, every item distinct and the legs editing items far
// apart: each result keeps both edits and is, byte for byte, the result
// recorded from the merge as it was before its lookups were indexed (the
// time of the merge and the build's revision left out).

#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"
#include "core/xml/crc64.h"

#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace many_items_test {

using packagetest::Package;
namespace fs = dovetel_test::fs;

const char* const theRoles[3] = {"base", "leg1", "leg2"};

// The item a leg edits: leg 1 the tenth, leg 2 the tenth from the end.
int editedBy(int role, int count) { return role == 1 ? 10 : role == 2 ? count - 10 : -1; }

std::string run(const std::string& text, const std::string& rPr = "") { return wordtest::textRun(text, rPr); }

Package document(const std::string& body, const std::string& author) {
    Package package;
    package
        .xml("/word/document.xml",
             std::string("<w:document xmlns:w=\"") + wordtest::theW + "\" xmlns:r=\"" + wordtest::theR +
                 "\"><w:body>" + body + "<w:sectPr/></w:body></w:document>",
             wordtest::theWordTypes + "document.main+xml")
        .rel("/", {"rId1", "officeDocument", "word/document.xml"})
        .core("2020-01-01T00:00:00Z", author);
    return package;
}

// Paragraphs each with a reference to its own note (kind "footnote" or
// "endnote"); the legs edit either notes or body paragraphs.
Package notes(const std::string& kind, bool editNotes, int role, int count) {
    std::string body, items;
    const std::string reference = std::string(1, static_cast<char>(kind[0] - 'a' + 'A')) + kind.substr(1) + "Reference";
    for (int i = 0; i < count; ++i) {
        const bool edited = i == editedBy(role, count);
        const std::string n = std::to_string(i);
        const std::string paragraph = edited && !editNotes ? "Body paragraph edited by " + std::string(theRoles[role])
                                                           : "Body paragraph " + n + " telling part " + n + ".";
        const std::string note = edited && editNotes ? "Note edited by " + std::string(theRoles[role])
                                                     : "Note " + n + " cites source " + n + ".";
        const std::string id = std::to_string(i + 1);
        body += "<w:p>" + run(paragraph) + "<w:r><w:rPr><w:rStyle w:val=\"" + reference + "\"/></w:rPr><w:" + kind +
                "Reference w:id=\"" + id + "\"/></w:r></w:p>";
        items += "<w:" + kind + " w:id=\"" + id + "\"><w:p><w:r><w:" + kind + "Ref/></w:r>" + run(note) + "</w:p></w:" +
                 kind + ">";
    }
    Package package = document(body, theRoles[role]);
    package
        .xml("/word/" + kind + "s.xml",
             "<w:" + kind + "s xmlns:w=\"" + wordtest::theW + "\"><w:" + kind +
                 " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:" + kind + "><w:" + kind +
                 " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:" +
                 kind + ">" + items + "</w:" + kind + "s>",
             wordtest::theWordTypes + kind + "s+xml")
        .rel("/word/document.xml", {"rIdN", kind + "s", kind + "s.xml"});
    return package;
}

// A paragraph per external link; each leg retargets one link and adds one.
Package hyperlinks(int role, int count) {
    std::string body;
    std::vector<packagetest::Rel> links;
    const auto link = [&](int i, const std::string& text, const std::string& target) {
        const std::string id = "rIdL" + std::to_string(i);
        body += "<w:p><w:hyperlink r:id=\"" + id + "\">" + run(text, "<w:rStyle w:val=\"Hyperlink\"/>") +
                "</w:hyperlink></w:p>";
        links.push_back({id, "hyperlink", target, true});
    };
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const bool edited = i == editedBy(role, count);
        link(i, "Link " + n + " to page " + n,
             "https://example.com/page/" + n + (edited ? std::string("-moved-by-") + theRoles[role] : ""));
        if (edited)
            link(count + role, std::string("Link added by ") + theRoles[role],
                 "https://example.com/page/" + std::to_string(count + role));
    }
    Package package = document(body, theRoles[role]);
    for (const packagetest::Rel& relationship : links)
        package.rel("/word/document.xml", relationship);
    return package;
}

// One paragraph of runs, bold and plain alternating.
Package runs(int role, int count) {
    std::string body = "<w:p>";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        body += run(i == editedBy(role, count) ? "r" + n + " edited by " + theRoles[role] + " " : "r" + n + " ",
                    i % 2 ? "<w:b/>" : "");
    }
    return document(body + "</w:p>", theRoles[role]);
}

// The checksum of a package's entries, names and contents, with the time
// of the merge and the revision of the build that made it left out.
std::string checksum(const std::string& path) {
    static const std::regex made("<dcterms:modified[^<]*</dcterms:modified>|Rev\\. dovetel-files/[^ ]*");
    math::Crc64 crc;
    for (const auto& entry : packagetest::readEntries(path)) {
        const std::string content = std::regex_replace(entry.second, made, "");
        crc.process_bytes(entry.first.c_str(), entry.first.size() + 1);
        crc.process_bytes(content.c_str(), content.size() + 1);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(crc.checksum()));
    return text;
}

struct Case {
    const char* name;
    std::function<Package(int role, int count)> make;
    int count;
    std::vector<std::string> kept; // texts the result holds
    const char* checksum;          // recorded
};

const std::vector<Case> theCases = {
    {"footnotes, legs edit notes", [](int role, int count) { return notes("footnote", true, role, count); }, 300,
     {"Note edited by leg1", "Note edited by leg2"}, "107d1b332fa5dcbf"},
    {"footnotes, legs edit the body", [](int role, int count) { return notes("footnote", false, role, count); },
     300, {"Body paragraph edited by leg1", "Body paragraph edited by leg2"}, "618534f6e32d7304"},
    {"endnotes, legs edit notes", [](int role, int count) { return notes("endnote", true, role, count); }, 300,
     {"Note edited by leg1", "Note edited by leg2"}, "7932d333c7d7428d"},
    {"hyperlinks", hyperlinks, 300,
     {"page/10-moved-by-leg1", "page/290-moved-by-leg2", "Link added by leg1", "Link added by leg2"},
     "56c753f61075ec77"},
    {"formatting runs", runs, 1000, {"edited by leg1", "edited by leg2"}, "3bfb2a78c48b46e9"},
};

class ManyItemsMergeTest : public dovetel_test::ProgramTest {};

TEST_F(ManyItemsMergeTest, ResultIsTheRecordedOneWithBothEdits) {
    for (const Case& row : theCases) {
        SCOPED_TRACE(row.name);
        for (int role = 0; role < 3; ++role)
            row.make(role, row.count).write((dir / (std::string(theRoles[role]) + ".docx")).string());
        fs::remove(dir / "result.docx");
        const dovetel_test::RunResult result =
            run("-m -p docx-vessa-1.0 -b base.docx -1 leg1.docx -2 leg2.docx -r result.docx");
        ASSERT_EQ(0, result.status) << result.err;
        std::string text;
        for (const auto& entry : packagetest::readEntries((dir / "result.docx").string()))
            text += entry.second;
        for (const std::string& kept : row.kept)
            EXPECT_NE(std::string::npos, text.find(kept)) << kept;
        EXPECT_EQ(row.checksum, checksum((dir / "result.docx").string()));
    }
}

} // namespace many_items_test
