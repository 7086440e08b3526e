#ifndef DOVETEL_CORE_XML_XML_DOC_H
#define DOVETEL_CORE_XML_XML_DOC_H

// The life of libxml2 document trees: making, parsing, writing, replacing
// the root element and releasing, at once or later on a memory manager.
//
// A document and its nodes are used by one thread at a time; share a tree
// between threads only behind a lock. Every document has a name dictionary
// of its own, so a tree released in the background never touches memory
// that another tree still uses.

#include "core/error/object/error.h"
#include "core/xml/element_limits.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/xml_fwd.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace mem {
class MemoryManager;
typedef boost::shared_ptr<MemoryManager> MemoryManagerSPtr;
} // namespace mem

namespace xml {

// The only owner of a document and of every node linked into it. Its
// release action (free at once, or one deferred release on a memory
// manager) is fixed by the operation that made it.
typedef boost::shared_ptr<xmlDoc> XmlDocSPtr;

class XmlDoc {
public:
    static const AttributeValue version; // "1.0"

    // The most attributes (namespace declarations included) that one element
    // of a parsed text may have: the parser's work grows with the square of
    // their number.
    static const std::size_t theAttributeLimit = 256;
    // The most elements of a parsed text, unless a RunElementBudget in
    // place sets another limit (see ElementLimits).
    static const std::size_t theElementLimit = ElementLimits::theDefaultPart;
    // The most elements of all texts parsed while a RunElementBudget is in
    // place, unless it sets another: many parts, each under the part
    // limit, add up.
    static const std::size_t theRunElementLimit = ElementLimits::theDefaultRun;
    // The longest attribute value, in bytes, as libxml2 takes one without
    // its huge-input option.
    static const std::size_t theValueLimit = 10000000;

    enum Standalone {
        standaloneDefault = 1, // no standalone declaration is written
        standaloneNo = 2,      // standalone="no"; any value but 1 and 3 acts as this
        standaloneYes = 3,     // standalone="yes"
    };

    enum FormatType {
        compact = 1,
        indented = 2,
    };

    // Parses the text, read as UTF-8 after MarkupCheck::toUtf8. A document
    // type declaration is refused (parts never carry one), so no entity is
    // declared, expanded or loaded; the parser never reaches the network.
    // Text nodes holding only blanks are dropped.
    // On failure doc is empty: qv::null without a parser context, qv::invalidDataFormat when the
    // text is not well-formed, is in or declares an encoding other than
    // UTF-8 and UTF-16, has a document type declaration, has more elements
    // than the element limit (or passes the run's element budget), an
    // element with more than theAttributeLimit attributes or an attribute
    // value longer than theValueLimit, or declares a namespace URI holding '<', a
    // tab or a line break (it could not be written back as it was read).
    [[nodiscard]] static qv::ECode parse(const std::string& name, const std::string& text, XmlDocSPtr& doc);
    // The same; the document is released on the memory manager. declaring,
    // when given, gets the elements below the root that declare namespaces,
    // in document order (see XmlNode::promoteParsedNamespaces).
    [[nodiscard]] static qv::ECode parse(const std::string& name, const std::string& text,
                                         const mem::MemoryManagerSPtr& memoryManager, XmlDocSPtr& doc,
                                         std::vector<xmlNode*>* declaring = nullptr);

    // The element limits that parse checks, without parsing: the text's
    // elements are added to runElements; qv::invalidDataFormat, in the words
    // of parse, when the text has more than the part limit or runElements
    // passes the run limit of the budget in place. The budget's own count
    // is left as it is; a text that parse refuses for its encoding counts
    // nothing, and its other limits are left to parse.
    [[nodiscard]] static qv::ECode checkMarkup(const std::string& name, const std::string& text,
                                               std::size_t& runElements);

    // out becomes the document's text; qv::invalidArgument for an unknown FormatType.
    [[nodiscard]] static qv::ECode dump(const XmlDocSPtr& doc, FormatType format, std::string& out);

    // A new element of the document, linked nowhere; qv::null when none is made.
    [[nodiscard]] static qv::ECode createElement(xmlDoc* doc, xmlNs* ns, const ElementNameChar* name,
                                                 xmlNode*& out);
    [[nodiscard]] static qv::ECode createElement(xmlDoc* doc, const ElementNameChar* name, xmlNode*& out);

    // Replaces the document's root element by a copy of the element: its
    // name and namespace, every attribute and deep copies of its children.
    [[nodiscard]] static qv::ECode cloneAsRootElement(xmlNode* element, XmlDocSPtr& doc);

    // Releases a document: at once with an empty manager, else node by node,
    // stopping as soon as the manager is cancelled (the rest is left to the
    // end of the process). This is the deferred release action itself.
    static void free(xmlDoc* doc, const mem::MemoryManagerSPtr& memoryManager);
};

inline const AttributeValue XmlDoc::version{"1.0"};

// Counts the elements of every text parsed, on any thread, while it is in
// place, and refuses a text that takes the count past the run limit or
// has more elements than the part limit; the refusal gives the limit and
// the option that sets it. One at a time; the count is logged when it
// ends. Without one, a text may have theElementLimit elements.
class RunElementBudget {
public:
    explicit RunElementBudget(const ElementLimits& limits);
    explicit RunElementBudget(std::size_t runLimit = XmlDoc::theRunElementLimit,
                              std::size_t partLimit = XmlDoc::theElementLimit);
    RunElementBudget(const RunElementBudget&) = delete;
    RunElementBudget& operator=(const RunElementBudget&) = delete;
    ~RunElementBudget();

    // Starts the count again from nothing: what was read so far was read to
    // be checked, and is read again.
    void restart();
};

// While one is in place, the texts parsed on this thread are held to the
// part limit but not counted in the run: they are read to look something
// up and dropped, and a part the merge reads for what it keeps counts then.
// So each part counts once. Nests.
class LookupReads {
public:
    LookupReads();
    LookupReads(const LookupReads&) = delete;
    LookupReads& operator=(const LookupReads&) = delete;
    ~LookupReads();
};

class XmlDocFactory {
public:
    // An empty document, version "1.0", with a name dictionary of its own.
    static XmlDocSPtr create(XmlDoc::Standalone standalone);
    // The same, released on the memory manager.
    static XmlDocSPtr create(XmlDoc::Standalone standalone, const mem::MemoryManagerSPtr& memoryManager);
};

} // namespace xml

#endif
