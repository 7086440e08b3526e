#include "docx/part/notes_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/w_names.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

namespace docx {

const char* const NotesPartMixin::xns::w = "w";
const char* const NotesPartMixin::xattr::id = "id";
const char* const NotesPartMixin::xattr::type = "type";
const char* const NotesPartMixin::ntype::normal = "normal";

namespace {

const xmlChar* wAttribute(xmlNode* node, const char* name) {
    return xml::XmlElement::getAttributeValue(node, xml::NamespaceName(NotesPartMixin::xns::w),
                                              xml::AttributeName(name));
}

} // namespace

NoteType NotesPartMixin::getNoteType(xmlNode* node) {
    const xmlChar* const value = wAttribute(node, xattr::type);
    return NoteType(value ? reinterpret_cast<const char*>(value) : ntype::normal);
}

qv::ECode NotesPartMixin::getNoteId(xmlNode* node, NoteId& id) {
    const xmlChar* const value = wAttribute(node, xattr::id);
    if (!value)
        return QV_FAIL(qv::null, nullptr);
    const char* const text = reinterpret_cast<const char*>(value);
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    // Digits with an optional sign, nothing else, in range.
    const char* digits = text + (*text == '+' || *text == '-' ? 1 : 0);
    if (*digits < '0' || *digits > '9' || *end != '\0' || errno == ERANGE)
        return QV_FAIL(qv::invalidDataFormat, qv::withDetails("note id is not a number", {{"id", text}}).c_str());
    id = NoteId(number);
    return qv::ok;
}

qv::ECode NotesPartMixin::setNoteId(const NoteId& id, xmlNode* node) {
    if (!node || !xmlSetNsProp(node, node->ns, wnames::bad(xattr::id),
                               wnames::bad(std::to_string(id.value()).c_str())))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

qv::ECode NotesPartMixin::makeNotesUnique(const char* name, xmlNode* start, Duplicates& duplicates) {
    if (!start)
        return qv::ok;
    std::int64_t largest = 0;
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, start)) {
        if (!wnames::isNamed(node, name))
            continue;
        NoteId id;
        QV_TRY(getNoteId(node, id));
        largest = std::max(largest, id.value());
    }
    std::set<NoteId> seen;
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, start)) {
        if (!wnames::isNamed(node, name))
            continue;
        NoteId id;
        QV_TRY(getNoteId(node, id));
        if (seen.insert(id).second)
            continue;
        const NoteId fresh(++largest);
        if (!xmlSetNsProp(node, start->ns, wnames::bad(xattr::id), wnames::bad(std::to_string(fresh.value()).c_str())))
            return QV_FAIL(qv::null, nullptr);
        duplicates[fresh] = id;
    }
    return qv::ok;
}

qv::ECode NotesPartMixin::updateNoteIds(const RemapIndex& remap, const char* name, xmlNode* start) {
    xmlNs* const w = start ? xml::XmlNode::searchNamespace(start, xml::NamespaceName(xns::w)) : nullptr;
    if (!w)
        return qv::ok;
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, start)) {
        if (!wnames::is(node, w, name))
            continue;
        NoteId id;
        QV_TRY(getNoteId(node, id));
        const auto found = remap.find(id);
        if (found == remap.end())
            return QV_FAIL(qv::notFound,
                           qv::withDetails("old note id was not found in the remap index",
                                           {{"oldId.value()", std::to_string(id.value())}})
                               .c_str());
        if (!xmlSetNsProp(node, w, wnames::bad(xattr::id), wnames::bad(std::to_string(found->second.value()).c_str())))
            return QV_FAIL(qv::null, nullptr);
    }
    return qv::ok;
}

} // namespace docx
