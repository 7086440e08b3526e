/*
 * Reads, writes and renames the markup-compatibility attributes on a document's root, whose values
 * are space-separated lists of prefixes or of prefix:name pairs. getAttrWords and putAttrWords
 * deal with the raw words, and the typed methods convert these to prefixes, URIs or qualified
 * names and back. A prefix has meaning only within its own document, so a list travels between
 * documents as URIs and is turned back into prefixes at the output root. The typed setters leave
 * out entries whose prefix is not declared there, so declarations must be in place before a list
 * is written.
 */
#include "open_xml/part/markup_compatibility_part_mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"

#include <libxml/tree.h>

#include <map>

namespace ooxml {

typedef MarkupCompatibilityPartMixin Mixin;

const xml::NamespaceHref Mixin::xuri::mc{"http://schemas.openxmlformats.org/markup-compatibility/2006"};
const xml::NamespaceName Mixin::xns::mc{"mc"};
const xml::AttributeName Mixin::xattr::Ignorable{"Ignorable"};
const xml::AttributeName Mixin::xattr::MustUnderstand{"MustUnderstand"};
const xml::AttributeName Mixin::xattr::PreserveAttributes{"PreserveAttributes"};
const xml::AttributeName Mixin::xattr::PreserveElements{"PreserveElements"};
const xml::AttributeName Mixin::xattr::ProcessContent{"ProcessContent"};

// The attributes are grouped by the form of their words: bare prefixes here, qualified names in
// the next two sets. The sets copy the names defined above, and statics of one file are
// initialized from top to bottom, so they have to stay below them.
const std::set<xml::AttributeName> Mixin::namespaceListAttrs{Mixin::xattr::Ignorable, Mixin::xattr::MustUnderstand};
const std::set<xml::AttributeName> Mixin::namespaceAttributeListAttrs{Mixin::xattr::PreserveAttributes};
const std::set<xml::AttributeName> Mixin::namespaceElementListAttrs{Mixin::xattr::PreserveElements,
                                                                    Mixin::xattr::ProcessContent};

namespace {

// Null both for a null document and for one without a root element, so callers test once for
// either case.
xmlNode* rootOf(const xml::XmlDocSPtr& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

// Goes by the URI, so an input may bind the namespace to a prefix other than "mc". An attribute
// without a namespace does not qualify.
bool isMc(const xmlNs* ns) { return ns && ns->href && xml::NamespaceHref(ns->href) == Mixin::xuri::mc; }

// The attribute of that name in the markup-compatibility namespace.
xmlAttr* findAttr(xmlNode* node, const xml::AttributeName& attr) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (isMc(a->ns) && a->name && attr == xml::AttributeName(a->name))
            return a;
    }
    return nullptr;
}

// A declaration of the URI under a prefix that is in scope at the node
// (not shadowed by a nearer declaration of the same prefix); null when none.
xmlNs* prefixedDeclaration(xmlNode* node, const xml::NamespaceHref& href) {
    // Walks outwards from the node and stops at the document node, which is not an element. The
    // lookup by prefix weeds out shadowed declarations: if an ancestor binds x to u1 and the node
    // binds x to u2, a search for u1 meets the ancestor's x, but x resolves to the nearer
    // declaration, so it is passed over. Default declarations are skipped because they offer no
    // prefix to write.
    for (xmlNode* at = node; at && at->type == XML_ELEMENT_NODE; at = at->parent) {
        for (xmlNs* ns = at->nsDef; ns; ns = ns->next) {
            if (ns->prefix && ns->href && xml::NamespaceHref(ns->href) == href &&
                xml::XmlNode::searchNamespace(node, xml::NamespaceName(ns->prefix)) == ns)
                return ns;
        }
    }
    return nullptr;
}

// The words that are not empty.
qv::ECode nonEmptyWords(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr, std::vector<std::string>& out) {
    // getAttrWords yields an empty word between two adjacent spaces and for a blank value; these
    // are dropped here so that no caller takes one for an empty prefix.
    std::vector<std::string> words;
    QV_TRY(getAttrWords(doc, attr, words));
    out.clear();
    for (std::string& word : words) {
        if (!word.empty())
            out.push_back(std::move(word));
    }
    return qv::ok;
}

// Writes the words for the entries whose prefix is declared in scope on the
// root; `word` forms the text of one entry from its declared prefix.
template <class Entry, class Word>
qv::ECode writeDeclared(const std::set<Entry>& entries, const xml::AttributeName& attr, const xml::XmlDocSPtr& doc,
                        const Word& word) {
    // The word policy supplies two things: the prefix to look up on the root and the text to
    // write. This lets plain prefixes and qualified names share one path.
    xmlNode* root = rootOf(doc);
    if (!root)
        return QV_FAIL(qv::null, "the output document has no root element");
    // Collected in a set, so the written list is sorted and free of repeats.
    std::set<std::string> words;
    for (const Entry& entry : entries) {
        const xmlNs* ns = xml::XmlNode::searchNamespace(root, word.prefix(entry));
        if (!ns)
            continue;
        // An entry that resolves to the default declaration is an error and is not skipped, as the
        // list has no way to refer to a namespace without a prefix.
        if (!ns->prefix)
            return QV_FAIL(qv::unexpected, "default namespace can not be used in mc: attr");
        words.insert(word.text(entry));
    }
    // If each entry was skipped, the set is empty and this call removes the attribute instead of
    // writing a blank one.
    QV_TRY(putAttrWords(attr, words, root));
    return qv::ok;
}

struct PrefixWord {
    const xml::NamespaceName& prefix(const xml::NamespaceName& entry) const { return entry; }
    const std::string& text(const xml::NamespaceName& entry) const { return entry.text(); }
};

// Joins the two halves with a colon: prefix "p" and name "*" give "p:*". The text is built anew
// and so returned by value, whereas PrefixWord can return a reference into the entry.
struct QualifiedWord {
    const xml::NamespaceName& prefix(const xml::NamespacedAttribute& entry) const { return entry.namespaceName(); }
    std::string text(const xml::NamespacedAttribute& entry) const {
        return entry.namespaceName().text() + ":" + entry.attributeName().text();
    }
};

} // namespace

// Splits the attribute at each space and keeps empty words: "a14  w14" with two spaces gives
// "a14", "" and "w14". A missing attribute gives no words, while a blank one gives a single empty
// word; both return qv::ok.
qv::ECode getAttrWords(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr, std::vector<std::string>& words) {
    xmlNode* root = rootOf(doc);
    if (!root)
        return QV_FAIL(qv::null, "the document has no root element");
    words.clear();
    xmlAttr* found = findAttr(root, attr);
    if (!found)
        return qv::ok;
    // The library allocates this string and the caller owns it, so it is copied before being
    // freed. A null result is read as empty text.
    xmlChar* value = xmlNodeListGetString(root->doc, found->children, 1);
    const std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    std::string word;
    for (char c : text) {
        if (is_space(c)) {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it to end it, so it is added here.
    words.push_back(word);
    return qv::ok;
}

// Replaces the whole attribute and does not append to it; an empty set of words removes it.
qv::ECode putAttrWords(const xml::AttributeName& attr, const std::set<std::string>& words, xmlNode* node) {
    if (!node)
        return QV_FAIL(qv::null, "no element to put the words on");
    xmlNs* ns = prefixedDeclaration(node, Mixin::xuri::mc);
    // Handled before a declaration is made, so that clearing a list does not leave a new mc
    // declaration on the element.
    if (words.empty()) {
        if (xmlAttr* found = findAttr(node, attr))
            xmlRemoveProp(found);
        return qv::ok;
    }
    // The namespace is declared only when there is something to write and no usable prefix is in
    // scope. libxml2 returns null if the element already declares "mc" itself, for instance for
    // another URI, and that ends in the error below.
    if (!ns) {
        ns = xmlNewNs(node, Mixin::xuri::mc, Mixin::xns::mc);
        if (!ns)
            return QV_FAIL(qv::null, "the XML library made no mc namespace declaration");
    }
    // Joins the words with single spaces in set order: {"w14", "wp14"} becomes "w14 wp14".
    std::string value;
    for (const std::string& word : words) {
        if (!value.empty())
            value += ' ';
        value += word;
    }
    // An attribute under another declaration of the namespace goes first.
    if (xmlAttr* found = findAttr(node, attr); found && found->ns != ns)
        xmlRemoveProp(found);
    // Sets the value in place when the attribute already exists under this declaration, so no
    // second copy arises.
    if (!xmlSetNsProp(node, ns, attr, reinterpret_cast<const xmlChar*>(value.c_str())))
        return QV_FAIL(qv::null, "the XML library set no mc attribute");
    return qv::ok;
}

// Returns the prefixes as written, without checking that the document declares them.
qv::ECode Mixin::getNamespaces(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                               std::set<xml::NamespaceName>& prefixes) {
    std::vector<std::string> words;
    QV_TRY(nonEmptyWords(doc, attr, words));
    prefixes.clear();
    for (const std::string& word : words)
        prefixes.insert(xml::NamespaceName(word));
    return qv::ok;
}

// Resolves each listed prefix at the root and adds its URI to the set. A prefix without a
// declaration has no URI and contributes nothing.
qv::ECode Mixin::getNamespaces(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                               std::set<xml::NamespaceHref>& hrefs) {
    std::vector<std::string> words;
    QV_TRY(nonEmptyWords(doc, attr, words));
    // Not null at this point, since reading the words has already failed for a document without a
    // root.
    xmlNode* root = rootOf(doc);
    for (const std::string& word : words) {
        if (const xmlNs* ns = xml::XmlNode::searchNamespace(root, xml::NamespaceName(word)))
            hrefs.insert(xml::NamespaceHref(ns->href));
    }
    return qv::ok;
}

qv::ECode Mixin::getNamespaceAttributes(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                                        std::set<xml::NamespacedAttribute>& names) {
    std::vector<std::string> words;
    QV_TRY(nonEmptyWords(doc, attr, words));
    names.clear();
    for (const std::string& word : words) {
        // A word needs exactly one colon: "p:name" and "p:*" are accepted, "name" and "a:b:c" fail
        // with qv::unexpected. On failure the set may already hold the words before the bad one.
        const std::size_t colon = word.find(':');
        if (colon == std::string::npos || word.find(':', colon + 1) != std::string::npos)
            return QV_FAIL(qv::unexpected, nullptr);
        names.insert(xml::NamespacedAttribute(xml::NamespaceName(word.substr(0, colon)),
                                              xml::AttributeName(word.substr(colon + 1))));
    }
    return qv::ok;
}

qv::ECode Mixin::setNamespaces(const std::set<xml::NamespaceName>& prefixes, const xml::AttributeName& attr,
                               const xml::XmlDocSPtr& doc) {
    QV_TRY(writeDeclared(prefixes, attr, doc, PrefixWord()));
    return qv::ok;
}

qv::ECode Mixin::setNamespaceAttributes(const std::set<xml::NamespacedAttribute>& names,
                                        const xml::AttributeName& attr, const xml::XmlDocSPtr& doc) {
    QV_TRY(writeDeclared(names, attr, doc, QualifiedWord()));
    return qv::ok;
}

// Turns each URI into a prefix the output root can use and passes the result to the prefix form.
qv::ECode Mixin::setNamespaces(const std::set<xml::NamespaceHref>& hrefs, const xml::AttributeName& attr,
                               const xml::XmlDocSPtr& doc) {
    xmlNode* root = rootOf(doc);
    if (!root)
        return QV_FAIL(qv::null, "the output document has no root element");
    std::set<xml::NamespaceName> prefixes;
    for (const xml::NamespaceHref& href : hrefs) {
        if (const xmlNs* ns = prefixedDeclaration(root, href)) {
            prefixes.insert(xml::NamespaceName(ns->prefix));
            continue;
        }
        // No prefixed declaration is usable here. If the URI is still in scope it can only be as
        // the default namespace, which cannot be listed, hence the error; a URI that is not in
        // scope at all is dropped.
        if (xml::XmlNode::searchNamespace(root, href))
            return QV_FAIL(qv::unexpected, "default namespace can not be set as ignorable");
    }
    QV_TRY(setNamespaces(prefixes, attr, doc));
    return qv::ok;
}

// Gathers what the input documents list under the attribute and writes the union on the output,
// going from each input's prefixes to URIs and then to the output's prefixes.
qv::ECode Mixin::setNamespaces(const DocSet& docs, const xml::AttributeName& attr, const xml::XmlDocSPtr& outDoc) {
    xmlNode* outRoot = rootOf(outDoc);
    if (!outRoot)
        return QV_FAIL(qv::null, "the output document has no root element");
    // Each URI with the first prefix an input listed it under.
    std::map<xml::NamespaceHref, xml::NamespaceName> listed;
    for (const xml::XmlDocSPtr& doc : docs) {
        // The output's own list does not feed the union; the final call replaces it.
        if (doc == outDoc)
            continue;
        std::set<xml::NamespaceName> prefixes;
        QV_TRY(getNamespaces(doc, attr, prefixes));
        xmlNode* root = rootOf(doc);
        for (const xml::NamespaceName& prefix : prefixes) {
            // The prefix is resolved in the input that listed it, as another document may bind it
            // differently. emplace keeps the first prefix recorded for a URI, and that one is
            // proposed to the output below.
            if (const xmlNs* ns = xml::XmlNode::searchNamespace(root, prefix); ns && ns->prefix)
                listed.emplace(xml::NamespaceHref(ns->href), prefix);
        }
    }
    std::set<xml::NamespaceHref> hrefs;
    for (const auto& [href, prefix] : listed) {
        // The output lists a namespace only under a declaration of its own.
        if (!prefixedDeclaration(outRoot, href)) {
            // Example: an input lists "w14" and the output has no prefixed declaration of its URI.
            // If "w14" is free on the output root it is declared there and the URI is listed; if
            // "w14" already stands for something else, rebinding it would change what the output's
            // names mean, so the URI is left out.
            if (xml::XmlNode::searchNamespace(outRoot, prefix) || !xmlNewNs(outRoot, href, prefix))
                continue;
        }
        hrefs.insert(href);
    }
    // Runs after the declarations were added, so each URI collected above resolves to a prefix.
    QV_TRY(setNamespaces(hrefs, attr, outDoc));
    return qv::ok;
}

// Carries over Ignorable alone; the other mc: attributes of the inputs are not copied by this
// call.
qv::ECode Mixin::setMarkupCompatibilityAttrs(const DocSet& docs, const xml::XmlDocSPtr& outDoc) {
    QV_TRY(setNamespaces(docs, xattr::Ignorable, outDoc));
    return qv::ok;
}

// Rewrites the lists of one document after its prefixes were renamed. The new prefixes must
// already be declared on the root, because the setters drop those that are not. With "ns1" mapped
// to "w14", an Ignorable of "ns1 wp14" becomes "w14 wp14".
qv::ECode Mixin::copyNamespaces(const xml::NamespaceNameRemap& remap, const xml::XmlDocSPtr& doc) {
    // A prefix without an entry in the remap keeps its name, so the remap needs to hold only the
    // changes.
    const auto renamed = [&remap](const xml::NamespaceName& prefix) {
        const auto found = remap.find(prefix);
        return found == remap.end() ? prefix : found->second;
    };
    for (const xml::AttributeName& attr : namespaceListAttrs) {
        std::set<xml::NamespaceName> prefixes;
        QV_TRY(getNamespaces(doc, attr, prefixes));
        // Nothing to rename, and going on would make the setter remove a blank attribute.
        if (prefixes.empty())
            continue;
        // A set again, so two old prefixes that map to the same new one are listed once.
        std::set<xml::NamespaceName> mapped;
        for (const xml::NamespaceName& prefix : prefixes)
            mapped.insert(renamed(prefix));
        QV_TRY(setNamespaces(mapped, attr, doc));
    }
    // Qualified attribute and element names alike ("p:name", "p:*").
    std::set<xml::AttributeName> qualifiedLists = namespaceAttributeListAttrs;
    qualifiedLists.insert(namespaceElementListAttrs.begin(), namespaceElementListAttrs.end());
    for (const xml::AttributeName& attr : qualifiedLists) {
        std::set<xml::NamespacedAttribute> names;
        QV_TRY(getNamespaceAttributes(doc, attr, names));
        if (names.empty())
            continue;
        // Only the part before the colon is renamed: "ns1:*" becomes "w14:*" under the same
        // mapping.
        std::set<xml::NamespacedAttribute> mapped;
        for (const xml::NamespacedAttribute& name : names)
            mapped.insert(xml::NamespacedAttribute(renamed(name.namespaceName()), name.attributeName()));
        QV_TRY(setNamespaceAttributes(mapped, attr, doc));
    }
    return qv::ok;
}

} // namespace ooxml
