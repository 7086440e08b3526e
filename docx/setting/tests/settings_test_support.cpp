/*
 * Wraps three lists of settings children in full w:settings documents, merges them three ways and
 * reads single children back out of the merged text. mergeSettings() adds the root and passes on
 * to mergeSettingsTexts(), which tests call directly when they bring a root of their own. That
 * function hands ooxmltest::mergePart() two callbacks, one to make the handler and one to explain
 * a part with it. childNames() and childXml() parse the result anew, so tests compare plain
 * strings and hold no libxml2 nodes.
 */
#include "docx/setting/tests/settings_test_support.h"

#include "open_xml/part/tests/part_test_support.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <regex>

namespace settingstest {

// The prefixes are declared on the root, so children can use w, m, w14 and w15 without
// declarations of their own. The children are inserted as they are and must be well-formed.
std::string settingsXml(const std::string& children) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
           "<w:settings xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
           "xmlns:m='http://schemas.openxmlformats.org/officeDocument/2006/math' "
           "xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006' "
           "xmlns:w14='http://schemas.microsoft.com/office/word/2010/wordml' "
           "xmlns:w15='http://schemas.microsoft.com/office/word/2012/wordml' mc:Ignorable='w14 w15'>" +
           children + "</w:settings>";
}

ooxmltest::PartMerge mergeSettings(const std::string (&children)[3], const MergeOptions& options) {
    const std::string texts[3] = {settingsXml(children[0]), settingsXml(children[1]), settingsXml(children[2])};
    return mergeSettingsTexts(texts, options);
}

ooxmltest::PartMerge mergeSettingsTexts(const std::string (&texts)[3], const MergeOptions& options) {
    const std::string path = options.path;
    // The callback captures copies of the path and the options, not references to the caller's.
    // The note pointers inside still lead to the caller's objects.
    const MergeOptions copy = options;
    return ooxmltest::mergePart(
        path, "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml", texts,
        [path, copy](const orvek::DocumentSPtr& document) -> ooxml::PartBaseSPtr {
            // The path alone picks the class. Both branches convert to a pointer to SettingsPart,
            // which the cast in the second callback relies on.
            const auto part = path == docx::GlossarySettingsPart::thePath->value()
                                  ? boost::make_shared<docx::GlossarySettingsPart>(document,
                                                                                   ooxml::RelationshipPartSPtr())
                                  : boost::make_shared<docx::SettingsPart>(document, ooxml::RelationshipPartSPtr());
            if (copy.footnotes)
                part->setFootnotesPart(boost::make_shared<FakeNotes>(*copy.footnotes));
            if (copy.endnotes)
                part->setEndnotesPart(boost::make_shared<FakeNotes>(*copy.endnotes));
            return part;
        },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<docx::SettingsPart&>(handler).explain(part, out);
        });
}

namespace {

// A w15 prefix and the name docId give w15:docId. A node without namespace, or in a default
// namespace, whose prefix is null, gives the bare name.
std::string qualified(const xmlNode* node) {
    std::string name = node->ns && node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix) : "";
    return (name.empty() ? "" : name + ":") + reinterpret_cast<const char*>(node->name);
}

} // namespace

std::string childNames(const std::string& text) {
    std::string names;
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    if (!doc)
        return names;
    for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            names += (names.empty() ? "" : " ") + qualified(node);
    }
    return names;
}

std::string childXml(const std::string& text, const std::string& qualifiedName) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    if (!doc)
        return std::string();
    for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
        // The first child of that name is returned and later ones are not looked at, so repeated
        // elements need childNames().
        if (node->type != XML_ELEMENT_NODE || qualified(node) != qualifiedName)
            continue;
        xmlBuffer* buffer = xmlBufferCreate();
        xmlNodeDump(buffer, doc.get(), node, 0, 0);
        std::string xml(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        // Strips default and prefixed namespace declarations, so expected texts need not repeat
        // them. The pattern is static because compiling a std::regex is costly.
        static const std::regex declaration(" xmlns(:[A-Za-z0-9]+)?=\"[^\"]*\"");
        return std::regex_replace(xml, declaration, "");
    }
    return std::string();
}

} // namespace settingstest
