/*
 * Builds small documents from markup for the tests and reads results back as plain strings, so
 * that expectations can be written as literal XML or text. Body wraps the markup in a w:body with
 * its namespaces, parses it and gives the children's markup back after the code under test has
 * changed the tree. The text reader works out on its own which text survives an accept, without
 * calling the code it is used to check. The remaining helpers list the corpus files, turn the
 * pending error report into a string and clear it, and parse option strings into merge options.
 */
#include "docx/part/tests/docx_part_test_support.h"

#include "core/primitive/tests/corpus_folder.h"
#include "core/xml/xml_element.h"
#include "docx/configuration/docx_merge_configuration.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <boost/program_options.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

namespace docxtest {

const char* const theWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const theMathNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/math";

// Starts with a space because Body puts it straight after the closing quotation mark of the
// previous declaration.
const char* const theOtherNamespaces =
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";

Body::Body(const std::string& markup, const std::string& declarations) {
    // The XML library is set up here, so a test that begins with a Body needs no start-up call of
    // its own.
    xmltest::startUp();
    doc = xmltest::parse(std::string("<w:body xmlns:w=\"") + theWordNamespace + "\" xmlns:m=\"" + theMathNamespace +
                         "\"" + declarations + ">" + markup + "</w:body>");
    root = xmltest::root(doc);
    // The namespace is looked up in the parsed tree, so it belongs to the document and can be
    // passed to calls that compare or create nodes there. It stays null when there is no root.
    w = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName("w")) : nullptr;
}

std::string Body::inner() const {
    std::string out;
    // The body tag and its declarations are left out, so the result can be compared directly with
    // the markup the Body was made from.
    for (xmlNode* child = root->children; child; child = child->next)
        out += xmltest::markup(child);
    return out;
}

xmlNode* Body::find(const char* name) const {
    // The walk begins at the root itself and stays within it, so the root is found too if it has
    // that name.
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0)
            return node;
    return nullptr;
}

bool named(const xmlNode* node, const char* name) {
    // Only the local name is compared, so "t" matches w:t and m:t alike; callers that care about
    // the namespace must check it themselves.
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

namespace {

// Whether the text lies in deleted or moved-away content: a deletion, a
// move source, a deleted row or cell, or a fraction whose mark is deleted.
bool removedByAccept(const xmlNode* t) {
    // Each enclosing element up to the root is looked at, so text in a kept run inside a deleted
    // row still counts as removed.
    for (const xmlNode* up = t->parent; up && up->type == XML_ELEMENT_NODE; up = up->parent) {
        if (named(up, "del") || named(up, "moveFrom"))
            return true;
        for (const xmlNode* child = up->children; child; child = child->next) {
            // A deleted row or cell does not wrap its text in a deletion. The mark lies in its
            // properties, beside the content, as in tr > trPr > del, so the children of each
            // enclosing row and cell have to be searched as well.
            if ((named(up, "tr") && named(child, "trPr")) || (named(up, "tc") && named(child, "tcPr")))
                for (const xmlNode* mark = child->children; mark; mark = mark->next)
                    if (named(mark, "del") || named(mark, "cellDel"))
                        return true;
        }
    }
    return false;
}

} // namespace

std::string textOf(xmlNode* root, bool accepted) {
    std::string text;
    // The range marks are empty elements that stand before and after the moved content and do not
    // enclose it. Looking at ancestors cannot find them, so a flag is carried along in document
    // order.
    bool inMoveRange = false;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (named(node, "moveFromRangeStart"))
            inMoveRange = true;
        else if (named(node, "moveFromRangeEnd"))
            inMoveRange = false;
        // The prefix check keeps the text of other vocabularies out, such as m:t in equations. The
        // namespace is tested for null before its prefix is read.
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

bool corpusDocxFiles(std::vector<std::string>& files) {
    namespace fs = boost::filesystem;
    const fs::path dir = fs::path(dovetel_test::corpusFolder()) / "docx";
    boost::system::error_code ec;
    if (!fs::is_directory(dir, ec))
        return false;
    // The error code form of the iterator is used, so a folder that cannot be read ends the loop
    // instead of throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".docx")
            files.push_back(it->path().string());
    // A directory is listed in no fixed order; sorting makes the runs repeatable.
    std::sort(files.begin(), files.end());
    return true;
}

std::string takeMessages() {
    const qv::ErrorSPtr report = qv::handleError();
    return report ? report->messageStack() : std::string();
}

docx::MergeOptions docxOptions(const std::vector<std::string>& arguments) {
    docx::MergeConfiguration group;
    // The parser skips the first entry as the program name, so without this placeholder the first
    // real argument would be lost. The other entries point into the caller's strings, which
    // outlive the parse.
    std::vector<const char*> argv = {"test"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    namespace po = boost::program_options;
    po::variables_map map;
    po::store(po::parse_command_line(static_cast<int>(argv.size()), argv.data(), group.commandLineOptions()), map);
    // Storing only fills the map; this call hands the values to the variables bound to the
    // options, so it has to come before the options are read from the group.
    po::notify(map);
    return group.options();
}

docx::DocxDocumentContextSPtr docxContext(const std::vector<std::string>& arguments) {
    return boost::make_shared<docx::DocxDocumentContext>(docxOptions(arguments));
}

} // namespace docxtest
