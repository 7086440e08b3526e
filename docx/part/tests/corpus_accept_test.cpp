// Accepting the tracked changes of real documents: every main document of
// the corpus that holds tracked changes is accepted, and its text is the
// text of its insertions and plain runs without its deletions, read
// independently of the accept.

#include "docx/part/revision_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include "core/primitive/system/local_path.h"
#include "core/xml/xml_element.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/object/zip_path.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <iostream>
#include <cstring>

namespace {

namespace fs = boost::filesystem;

bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Whether the text lies in deleted or moved-away content: a deletion, a
// move source, a deleted row or cell, or a fraction whose mark is deleted.
bool removedByAccept(const xmlNode* t) {
    for (const xmlNode* up = t->parent; up && up->type == XML_ELEMENT_NODE; up = up->parent) {
        if (named(up, "del") || named(up, "moveFrom"))
            return true;
        for (const xmlNode* child = up->children; child; child = child->next) {
            if ((named(up, "tr") && named(child, "trPr")) || (named(up, "tc") && named(child, "tcPr")))
                for (const xmlNode* mark = child->children; mark; mark = mark->next)
                    if (named(mark, "del") || named(mark, "cellDel"))
                        return true;
        }
    }
    return false;
}

// The text of the w:t elements in document order; with `accepted`, only
// those that an accept keeps.
std::string textOf(xmlNode* root, bool accepted) {
    std::string text;
    bool inMoveRange = false;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (named(node, "moveFromRangeStart"))
            inMoveRange = true;
        else if (named(node, "moveFromRangeEnd"))
            inMoveRange = false;
        if (!named(node, "t") || !node->ns || !xmlStrEqual(node->ns->prefix, BAD_CAST "w"))
            continue;
        if (accepted && (inMoveRange || removedByAccept(node)))
            continue;
        xmlChar* content = xmlNodeGetContent(node);
        text += content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
    }
    return text;
}

// What content preprocessing removes before it accepts: bookmarks, comment
// anchors and permission ranges.
void removeAnnotations(xmlNode* root) {
    static const char* const names[] = {"bookmarkStart", "bookmarkEnd",      "commentRangeStart", "commentRangeEnd",
                                        "commentReference", "permStart", "permEnd"};
    xmlNode* node = root;
    while (node) {
        bool annotation = false;
        for (const char* name : names)
            annotation = annotation || named(node, name);
        if (!annotation) {
            node = xml::XmlElement::nextDocElement(node, root);
            continue;
        }
        xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        node = next;
    }
}

TEST(CorpusAcceptTest, TrackedChangesAreAcceptedWithoutLosingText) {
    const fs::path dir = fs::path(DOVETEL_CORPUS_DIR) / "docx";
    boost::system::error_code ec;
    if (!fs::is_directory(dir, ec))
        GTEST_SKIP() << "no test corpus at " << dir.string() << ", skipping the corpus accept test";
    std::vector<std::string> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".docx")
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());

    xmltest::startUp();
    int withChanges = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        zip::ZipArchiveReader reader;
        std::string bytes;
        if (qv::isError(reader.open(primitive::LocalPathFactory::create(file))) ||
            qv::isError(reader.uncompress(zip::ZipPathFactory::create("/word/document.xml"), bytes))) {
            qv::resetError();
            continue; // not a package this test reads
        }
        (void)reader.close();
        xml::XmlDocSPtr doc;
        if (qv::isError(xml::XmlDoc::parse("document.xml", bytes, doc))) {
            qv::resetError();
            continue;
        }
        xmlNode* const root = xmlDocGetRootElement(doc.get());
        if (!qv::isError(docx::RevisionPartMixin::checkForTrackChanges(root)))
            continue;
        qv::resetError();
        ++withChanges;
        removeAnnotations(root);
        const std::string expected = textOf(root, true);
        const qv::ECode code = docx::RevisionPartMixin::acceptAllChanges(doc, root);
        EXPECT_EQ(qv::ok, code) << docxtest::takeMessages();
        if (code != qv::ok)
            continue;
        const std::string actual = textOf(root, false);
        if (actual != expected) {
            const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
            const std::size_t from = static_cast<std::size_t>(at.first - expected.begin());
            const std::size_t start = from < 40 ? 0 : from - 40;
            ADD_FAILURE() << "the texts differ from byte " << from << "; expected ..." << expected.substr(start, 80)
                          << "... got ..." << actual.substr(start, 80) << "...";
        }
    }
    EXPECT_GT(withChanges, 0) << "the corpus holds documents with tracked changes";
    std::cout << withChanges << " documents with tracked changes accepted" << std::endl;
}

} // namespace
