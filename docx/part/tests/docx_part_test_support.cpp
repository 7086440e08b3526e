#include "docx/part/tests/docx_part_test_support.h"

#include "core/xml/xml_element.h"

#include <libxml/tree.h>

#include <cstring>

namespace docxtest {

const char* const theWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const theMathNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/math";

Body::Body(const std::string& markup) {
    xmltest::startUp();
    doc = xmltest::parse(std::string("<w:body xmlns:w=\"") + theWordNamespace + "\" xmlns:m=\"" + theMathNamespace +
                         "\">" + markup + "</w:body>");
    root = xmltest::root(doc);
    w = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName("w")) : nullptr;
}

std::string Body::inner() const {
    std::string out;
    for (xmlNode* child = root->children; child; child = child->next)
        out += xmltest::markup(child);
    return out;
}

xmlNode* Body::find(const char* name) const {
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0)
            return node;
    return nullptr;
}

std::string takeMessages() {
    const qv::ErrorSPtr report = qv::handleError();
    return report ? report->messageStack() : std::string();
}

} // namespace docxtest
