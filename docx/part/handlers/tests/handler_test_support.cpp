/*
 * Turns short markup into complete part texts for the tests and turns XML back into short strings
 * they can compare. Text goes in through wordPart; merged text comes back through childNames,
 * which parses it and leaves the listing to childNamesOf. For a deeper element, a test parses the
 * text itself, finds the node with findByAttribute and passes it to childNamesOf. Such a node
 * belongs to the parsed document, which must be kept as long as the node is used.
 */
#include "docx/part/handlers/tests/handler_test_support.h"

#include "core/xml/xml_element.h"

#include <libxml/tree.h>

namespace docxtest {

// `root` is a local name without prefix, since it is used in both the opening and the closing tag.
// mc:Ignorable names w14, so that prefix must stay declared.
std::string wordPart(const std::string& root, const std::string& children) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><w:" + root +
           " xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'"
           " xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'"
           " xmlns:w14='http://schemas.microsoft.com/office/word/2010/wordml'"
           " xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006'"
           " xmlns:v='urn:schemas-microsoft-com:vml' xmlns:o='urn:schemas-microsoft-com:office:office'"
           " mc:Ignorable='w14'>" +
           children + "</w:" + root + ">";
}

std::string childNamesOf(const xmlNode* parent, const char* attribute) {
    std::string found;
    // A null parent gives an empty string, just like an element without element children.
    for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        found += (found.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(node->name));
        const xmlChar* value =
            attribute ? xml::XmlElement::getAttributeValue(node, xml::NamespaceName("w"), xml::AttributeName(attribute))
                      : nullptr;
        // An attribute that is present but empty still adds the "=", so it differs from a missing
        // one.
        if (value)
            found += "=" + std::string(reinterpret_cast<const char*>(value));
    }
    return found;
}

std::string childNames(const std::string& text, const char* attribute) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    // Text that can't be parsed reads as an empty string, so tests check the merge code first.
    return doc ? childNamesOf(xmlDocGetRootElement(doc.get()), attribute) : std::string();
}

xmlNode* findByAttribute(const xml::XmlDocSPtr& doc, const char* attribute, const std::string& value) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // The search starts with the root itself and stays inside its subtree.
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        const xmlChar* found = node->type == XML_ELEMENT_NODE
                                   ? xml::XmlElement::getAttributeValue(node, xml::NamespaceName("w"),
                                                                        xml::AttributeName(attribute))
                                   : nullptr;
        if (found && value == reinterpret_cast<const char*>(found))
            return node;
    }
    return nullptr;
}

} // namespace docxtest
