#include "core/xml/xml_doc.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/memory/memory_manager.h"
#include "core/xml/libxml2_private.h"
#include "core/xml/markup_check.h"
#include "core/xml/xml_node.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <sstream>

namespace xml {

namespace {

std::string formatMessage(const char* format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, length);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(length);
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// libxml2's warning that a namespace URI is relative, for a default
// declaration ("xmlns: URI u is not absolute") or a prefixed one
// ("xmlns:p: URI u is not absolute").
bool isRelativeUriWarning(const std::string& text) {
    if (text.compare(0, 5, "xmlns") != 0 || !endsWith(text, "is not absolute\n"))
        return false;
    const std::size_t uri = text.find(": URI ");
    return uri == 5 || (uri != std::string::npos && text[5] == ':');
}

// Parser warnings become Warning records, unchanged. The parser calling
// here cannot take an exception: a warning with no memory to be told is lost.
void warning(void*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        const std::string text = formatMessage(format, args);
        if (!isRelativeUriWarning(text)) {
            LGR_LOG(lgr::Warning) << text;
        }
    } catch (...) {
    }
    va_end(args);
}

// Only the outcome of a parse counts; its errors are reported nowhere.
void ignoreError(void*, const char*, ...) {}

struct ParseState {
    bool doctype = false;
};

// A document type declaration stops the parse before its subset is read:
// no entity is declared, so none can be expanded or fetched.
void refuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    xmlParserCtxt* parser = static_cast<xmlParserCtxt*>(context);
    if (ParseState* state = static_cast<ParseState*>(parser->_private))
        state->doctype = true;
    xmlStopParser(parser);
}

void freeAtOnce(xmlDoc* doc) {
    if (doc)
        xmlFreeDoc(doc);
}

// The release action of a document made with a memory manager.
void queueForDeletion(xmlDoc* doc, const mem::MemoryManagerSPtr& memoryManager) {
    if (!doc)
        return;
    memoryManager->queue([doc](const mem::MemoryManagerSPtr& manager) { XmlDoc::free(doc, manager); });
}

XmlDocSPtr wrap(xmlDoc* doc, const mem::MemoryManagerSPtr& memoryManager) {
    if (memoryManager)
        return XmlDocSPtr(doc, [memoryManager](xmlDoc* d) { queueForDeletion(d, memoryManager); });
    return XmlDocSPtr(doc, &freeAtOnce);
}

bool isUnwritableUri(const xmlChar* href) {
    return href && std::strpbrk(reinterpret_cast<const char*>(href), "<\t\n\r");
}

// Why a name cannot be written as it was read, or an empty text. A colon
// left in the name means either a prefix that no declaration binds or, in
// a bound name, a local part that is no qualified name (":", "x:a:b") and,
// written with its prefix, reads back as another.
std::string nameReason(const xmlChar* name, const xmlNs* ns) {
    if (!name || !std::strchr(reinterpret_cast<const char*>(name), ':'))
        return std::string();
    const std::string text(reinterpret_cast<const char*>(name));
    if (!ns)
        return "the prefix '" + text.substr(0, text.find(':')) + "' of '" + text + "' is not declared";
    const std::string prefix = ns->prefix ? reinterpret_cast<const char*>(ns->prefix) + std::string(":") : std::string();
    return "'" + prefix + text + "' is not a qualified name";
}

// Why a parsed tree cannot be written and read back as the same tree, or an
// empty text. A namespace URI holding '<', a tab or a line break would be
// written unescaped. A prefix that no declaration binds is kept in the name
// and would be bound on writing by whatever declaration the part has for it;
// a local name with a colon would be split differently on reading.
// The elements below the root that declare namespaces go to declaring,
// when given.
std::string unwritableReason(xmlNode* root, std::vector<xmlNode*>* declaring) {
    for (xmlNode* node = root; node;) {
        if (node->type == XML_ELEMENT_NODE) {
            if (declaring && node->nsDef && node != root)
                declaring->push_back(node);
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
                if (isUnwritableUri(ns->href))
                    return "a namespace URI holds '<', a tab or a line break";
            std::string reason = nameReason(node->name, node->ns);
            for (const xmlAttr* attribute = node->properties; reason.empty() && attribute; attribute = attribute->next)
                reason = nameReason(attribute->name, attribute->ns);
            if (!reason.empty())
                return reason;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && !node->next && node != root)
            node = node->parent;
        node = node && node != root ? node->next : nullptr;
    }
    return std::string();
}

// The most elements of a text parsed without a name dictionary.
const std::size_t theSmallTextElements = 64;

// The budget of the run in place: no run limit while none is.
std::atomic<std::size_t> gRunElementLimit{0};
std::atomic<std::size_t> gPartElementLimit{XmlDoc::theElementLimit};
std::atomic<std::size_t> gRunElements{0};
// The LookupReads in place on this thread.
thread_local unsigned tLookupReads = 0;
// The options of the budget in place; set and cleared by the budget alone,
// while no text is parsed.
std::mutex gOptionsMutex;
std::string gPartOption;
std::string gRunOption;

std::string optionOf(const std::string& option) {
    const std::lock_guard<std::mutex> lock(gOptionsMutex);
    return option;
}

// Why the markup asks for more work than a part may, or an empty text.
// Counted in one pass before the parse (see MarkupCheck::overLimit): the
// parser's work grows with the number of elements and, as libxml2 checks
// each attribute of a start tag against every earlier one, with the square
// of the attributes of one element.
std::string overLimitReason(const std::string& text, std::size_t& elements) {
    const MarkupLimits limits{gPartElementLimit.load(), XmlDoc::theAttributeLimit, XmlDoc::theValueLimit,
                              optionOf(gPartOption)};
    return MarkupCheck::overLimit(text, limits, elements);
}

// Why a run count of `count` elements passes the run limit, or an empty text.
std::string runLimitReason(std::size_t count) {
    const std::size_t runLimit = gRunElementLimit.load();
    if (runLimit && count > runLimit)
        return limitDetails("the inputs hold more elements together than the element limit of a run", runLimit,
                            optionOf(gRunOption));
    return std::string();
}

// Why the text is refused before a parse, or an empty text: its encoding,
// its size or a limit of one text. utf8 then points at it in UTF-8, in text
// or in converted; elements gets the number of its elements.
std::string markupRefusal(const std::string& text, std::string& converted, const std::string*& utf8,
                          std::size_t& elements) {
    elements = 0;
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return "the text is too large";
    std::string refusal = MarkupCheck::toUtf8(text, converted, utf8);
    if (refusal.empty() && utf8->size() > static_cast<std::size_t>(INT_MAX))
        refusal = "the text is too large";
    if (refusal.empty())
        refusal = overLimitReason(*utf8, elements);
    return refusal;
}

std::string parseErrorMessage(const std::string& name, const std::string& reason) {
    std::ostringstream message;
    message << "xml parse error" << ": " << "name" << " = " << name << ", " << reason;
    return message.str();
}

} // namespace

RunElementBudget::RunElementBudget(const ElementLimits& limits) {
    gRunElements = 0;
    gRunElementLimit = limits.run;
    gPartElementLimit = limits.part;
    const std::lock_guard<std::mutex> lock(gOptionsMutex);
    gPartOption = limits.partOption;
    gRunOption = limits.runOption;
}

RunElementBudget::RunElementBudget(std::size_t runLimit, std::size_t partLimit)
    : RunElementBudget(ElementLimits{partLimit, runLimit, std::string(), std::string()}) {}

RunElementBudget::~RunElementBudget() {
    gRunElementLimit = 0;
    gPartElementLimit = XmlDoc::theElementLimit;
    {
        const std::lock_guard<std::mutex> lock(gOptionsMutex);
        gPartOption.clear();
        gRunOption.clear();
    }
    LGR_LOG(lgr::Analyze) << "XML elements read: " << gRunElements.load();
}

void RunElementBudget::restart() { gRunElements = 0; }

LookupReads::LookupReads() { ++tLookupReads; }

LookupReads::~LookupReads() { --tLookupReads; }

qv::ECode XmlDoc::checkMarkup(const std::string& name, const std::string& text, std::size_t& runElements) {
    std::string converted;
    const std::string* utf8 = nullptr;
    if (!MarkupCheck::toUtf8(text, converted, utf8).empty())
        return qv::ok;
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    const MarkupLimits limits{gPartElementLimit.load(), none, none, optionOf(gPartOption)};
    std::size_t elements = 0;
    std::string refusal = MarkupCheck::overLimit(*utf8, limits, elements);
    if (refusal.empty()) {
        runElements += elements;
        refusal = runLimitReason(runElements);
    }
    if (!refusal.empty())
        return QV_FAIL(qv::invalidDataFormat, parseErrorMessage(name, refusal).c_str());
    return qv::ok;
}

qv::ECode XmlDoc::parse(const std::string& name, const std::string& text, XmlDocSPtr& doc) {
    QV_TRY(parse(name, text, mem::nullMemoryManager, doc));
    return qv::ok;
}

qv::ECode XmlDoc::parse(const std::string& name, const std::string& text,
                        const mem::MemoryManagerSPtr& memoryManager, XmlDocSPtr& doc,
                        std::vector<xmlNode*>* declaring) {
    doc.reset();
    if (declaring)
        declaring->clear();
    std::string converted;
    const std::string* utf8 = nullptr;
    std::size_t elements = 0;
    std::string refusal = markupRefusal(text, converted, utf8, elements);
    const std::size_t counted = tLookupReads ? 0 : elements;
    if (refusal.empty())
        refusal = runLimitReason(gRunElements.fetch_add(counted) + counted);
    if (!refusal.empty())
        return QV_FAIL(qv::invalidDataFormat, parseErrorMessage(name, refusal).c_str());
    xmlParserCtxt* context = xmlNewParserCtxt();
    if (!context)
        return QV_FAIL(qv::null, nullptr);
    ParseState state;
    context->_private = &state;
    context->sax->warning = &warning;
    context->sax->error = &ignoreError;
    context->sax->fatalError = &ignoreError;
    context->sax->internalSubset = &refuseDoctype;

    // No entity substitution, DTD loading, XInclude or huge-input option.
    // Short texts, most attribute values, are kept inside their node. The
    // text is read as the UTF-8 it now is, whatever it declares: its first
    // bytes show no other encoding, and a decoded one is named.
    // A small text's names are held by its nodes: a name dictionary costs
    // some 5 KB, more than the names of a few dozen elements.
    const int options = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_IGNORE_ENC |
                        (elements <= theSmallTextElements ? XML_PARSE_NODICT : 0);
    xmlDoc* result = xmlCtxtReadMemory(context, utf8->data(), static_cast<int>(utf8->size()), name.c_str(),
                                       utf8 == &text ? nullptr : "UTF-8", options);
    const int errNo = context->errNo;
    xmlFreeParserCtxt(context);

    if (result && (state.doctype || result->intSubset || result->extSubset)) {
        xmlFreeDoc(result);
        result = nullptr;
        state.doctype = true;
    }
    if (result) {
        const std::string reason = unwritableReason(xmlDocGetRootElement(result), declaring);
        if (!reason.empty()) {
            if (declaring)
                declaring->clear();
            xmlFreeDoc(result);
            return QV_FAIL(qv::invalidDataFormat, parseErrorMessage(name, reason).c_str());
        }
    }
    if (!result) {
        const std::string reason = state.doctype ? std::string("a document type declaration is not allowed")
                                                 : "context->errNo" + std::string(" = ") + std::to_string(errNo);
        return QV_FAIL(qv::invalidDataFormat, parseErrorMessage(name, reason).c_str());
    }
    doc = wrap(result, memoryManager);
    return qv::ok;
}

qv::ECode XmlDoc::dump(const XmlDocSPtr& doc, FormatType format, std::string& out) {
    if (format != compact && format != indented)
        return QV_FAIL(qv::invalidArgument, "unknown FormatType value");
    if (!doc)
        return QV_FAIL(qv::null, "no XML document to dump");
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(doc.get(), &memory, &size, format == indented ? 1 : 0);
    if (!memory)
        return QV_FAIL(qv::invalidDataFormat, nullptr);
    out.assign(reinterpret_cast<const char*>(memory), size);
    xmlFree(memory);
    return qv::ok;
}

qv::ECode XmlDoc::createElement(xmlDoc* doc, xmlNs* ns, const ElementNameChar* name, xmlNode*& out) {
    xmlNode* node = lib::xmlNewDocNode(doc, ns, name);
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    out = node;
    return qv::ok;
}

qv::ECode XmlDoc::createElement(xmlDoc* doc, const ElementNameChar* name, xmlNode*& out) {
    QV_TRY(createElement(doc, nullptr, name, out));
    return qv::ok;
}

namespace {

// Frees the old root element when the copy is done or has failed: the
// element copied may lie inside it.
struct OldRoot {
    xmlNode* node;
    ~OldRoot() {
        if (node)
            xmlFreeNode(node);
    }
};

} // namespace

qv::ECode XmlDoc::cloneAsRootElement(xmlNode* element, XmlDocSPtr& doc) {
    if (!doc || !element)
        return QV_FAIL(qv::null, nullptr);
    xmlDoc* target = doc.get();
    OldRoot oldRoot{xmlDocGetRootElement(target)};
    if (oldRoot.node)
        xmlUnlinkNode(oldRoot.node);

    xmlNode* root = lib::xmlNewDocNode(target, nullptr, ElementName(element->name));
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    xmlDocSetRootElement(target, root);

    // The element's own declarations, so that prefixes named only in
    // attribute values stay declared.
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) {
        if (!xmlNewNs(root, ns->href, ns->prefix))
            return QV_FAIL(qv::null, nullptr);
    }
    if (element->ns) {
        xmlNs* ns = nullptr;
        for (xmlNs* candidate = root->nsDef; candidate && !ns; candidate = candidate->next) {
            if (xmlStrEqual(candidate->prefix, element->ns->prefix) && xmlStrEqual(candidate->href, element->ns->href))
                ns = candidate;
        }
        if (!ns)
            ns = xmlNewNs(root, element->ns->href, element->ns->prefix);
        if (!ns)
            return QV_FAIL(qv::null, nullptr);
        xmlSetNs(root, ns);
    }
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        xmlNs* ns = nullptr;
        if (attribute->ns)
            QV_TRY(XmlNode::getOrAddNamespace(root, NamespaceName(attribute->ns), NamespaceHref(attribute->ns->href), ns));
        if (!xmlSetNsProp(root, ns, attribute->name, detail::attributeValueText(attribute)))
            return QV_FAIL(qv::null, nullptr);
    }
    for (xmlNode* child = element->children; child && detail::hasChildList(element); child = child->next)
        QV_TRY(XmlNode::cloneNode(child, root, nullptr));
    return qv::ok;
}

void XmlDoc::free(xmlDoc* doc, const mem::MemoryManagerSPtr& memoryManager) {
    if (!doc)
        return;
    if (!memoryManager) {
        xmlFreeDoc(doc);
        return;
    }
    if (xmlNode* root = xmlDocGetRootElement(doc)) {
        xmlUnlinkNode(root);
        if (!detail::freeLeavesFirst(root, memoryManager.get(), nullptr))
            return;
    }
    xmlFreeDoc(doc);
}

XmlDocSPtr XmlDocFactory::create(XmlDoc::Standalone standalone) {
    return create(standalone, mem::nullMemoryManager);
}

XmlDocSPtr XmlDocFactory::create(XmlDoc::Standalone standalone, const mem::MemoryManagerSPtr& memoryManager) {
    xmlDoc* doc = xmlNewDoc(XmlDoc::version);
    if (!doc)
        return XmlDocSPtr();
    if (standalone != XmlDoc::standaloneDefault)
        doc->standalone = standalone == XmlDoc::standaloneYes ? 1 : 0;
    doc->dict = xmlDictCreate();
    return wrap(doc, memoryManager);
}

} // namespace xml
