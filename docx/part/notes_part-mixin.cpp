/*
 * Finds footnote and endnote elements in an XML tree and reads, writes and renumbers their ids.
 * The functions are static and keep no state: the caller owns the lists of elements, the sets of
 * ids, the duplicates and the remap index. The forms that take a name walk the tree first and pass
 * what they find to the forms that take elements. Nodes are changed in place one by one, so an
 * error on the way leaves the earlier nodes changed.
 */
#include "docx/part/notes_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/element_names.h"
#include "docx/part/w_names.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace docx {

using wnames::bad;

qv::ECode NotesPartMixin::getNoteType(xmlNode* node, NoteType& type) {
    const xmlChar* const value =
        xml::XmlElement::getAttributeValue(node, xml::NamespaceName(xns::w), xml::AttributeName(xattr::type));
    type = NoteType(value ? reinterpret_cast<const char*>(value) : ntype::normal);
    return qv::ok;
}

qv::ECode NotesPartMixin::getNoteId(xmlNode* node, NoteId& id) {
    const xmlChar* const value =
        xml::XmlElement::getAttributeValue(node, xml::NamespaceName(xns::w), xml::AttributeName(xattr::id));
    if (!value)
        return QV_FAIL(qv::null, "a note has no w:id");
    std::int64_t number = 0;
    if (!wnames::parseDecimal(value, number))
        return QV_FAIL(qv::invalidDataFormat,
                       qv::withDetails("the note id is not a number", {{"w:id", reinterpret_cast<const char*>(value)}})
                           .c_str());
    id = NoteId(number);
    return qv::ok;
}

qv::ECode NotesPartMixin::setNoteId(const NoteId& id, xmlNode* node) {
    // The null test has to come first, as the namespace is read from the node. An id already there
    // is replaced, not doubled.
    if (!node || !xmlSetNsProp(node, node->ns, bad(xattr::id), bad(std::to_string(id.value()).c_str())))
        return QV_FAIL(qv::null, "no note element to set the id on");
    return qv::ok;
}

void NotesPartMixin::findByName(xmlNode* start, std::vector<Found>& found, ElementNames* names) {
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, start))
        findInNode(node, found, names);
}

void NotesPartMixin::findInNode(const xmlNode* node, std::vector<Found>& found, ElementNames* names) {
    if (!wnames::isElement(node))
        return;
    // Recorded before the names are compared, so elements that match none of them are recorded
    // too.
    if (names)
        names->record(node);
    // The loop goes on after a match, so a name asked for twice fills both entries.
    for (Found& kind : found)
        if (wnames::isNamed(node, kind.name))
            kind.elements.push_back(const_cast<xmlNode*>(node));
}

qv::ECode NotesPartMixin::collectNoteIds(const char* name, xmlNode* start, std::set<NoteId>& ids) {
    std::vector<Found> found = {{name, {}}};
    findByName(start, found);
    QV_TRY(collectNoteIds(found.front().elements, ids));
    return qv::ok;
}

qv::ECode NotesPartMixin::collectNoteIds(const std::vector<xmlNode*>& references, std::set<NoteId>& ids) {
    for (xmlNode* node : references) {
        NoteId id;
        QV_TRY(getNoteId(node, id));
        ids.insert(id);
    }
    return qv::ok;
}

qv::ECode NotesPartMixin::makeNotesUnique(const char* name, xmlNode* start, Duplicates& duplicates) {
    // Has to return before start->ns is read below.
    if (!start)
        return qv::ok;
    std::vector<Found> found = {{name, {}}};
    findByName(start, found);
    QV_TRY(makeNotesUnique(found.front().elements, start->ns, duplicates));
    return qv::ok;
}

qv::ECode NotesPartMixin::makeNotesUnique(const std::vector<xmlNode*>& references, xmlNs* ns,
                                          Duplicates& duplicates) {
    std::set<NoteId> seen;
    // All ids are gathered before one is changed, so a fresh id cannot collide with one further
    // on. For the ids 2, 5, 2, 5 the largest is 5; the second 2 becomes 6 and the second 5 becomes
    // 7, and duplicates holds 6 to 2 and 7 to 5.
    QV_TRY(collectNoteIds(references, seen));
    // Ids may be negative. With none above zero, or with no ids at all, counting starts from 0 and
    // the first fresh id is 1.
    std::int64_t largest = seen.empty() ? 0 : std::max<std::int64_t>(0, seen.rbegin()->value());
    // From here the set holds the ids met so far in this second pass, so the first element with an
    // id keeps it.
    seen.clear();
    for (xmlNode* node : references) {
        NoteId id;
        QV_TRY(getNoteId(node, id));
        if (seen.insert(id).second)
            continue;
        const NoteId fresh(++largest);
        if (!xmlSetNsProp(node, ns, bad(xattr::id), bad(std::to_string(fresh.value()).c_str())))
            return QV_FAIL(qv::null, "the XML library set no note id");
        duplicates[fresh] = id;
    }
    return qv::ok;
}

xmlNs* NotesPartMixin::referenceNamespace(xmlNode* start) {
    return start ? xml::XmlNode::searchNamespace(start, xml::NamespaceName(xns::w)) : nullptr;
}

qv::ECode NotesPartMixin::updateNoteIds(const RemapIndex& remap, const char* name, xmlNode* start) {
    xmlNs* const w = referenceNamespace(start);
    if (!w)
        return qv::ok;
    // Only attribute values change during the walk, never the structure, so stepping on from a
    // rewritten node is sound.
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, start))
        if (isReference(node, w, name))
            QV_TRY(updateNoteId(remap, node, w));
    return qv::ok;
}

bool NotesPartMixin::isReference(const xmlNode* node, const xmlNs* w, const char* name) {
    return wnames::is(node, w, name);
}

qv::ECode NotesPartMixin::updateNoteId(const RemapIndex& remap, xmlNode* node, xmlNs* w) {
    NoteId id;
    QV_TRY(getNoteId(node, id));
    const auto mapped = remap.find(id);
    // An id without an entry is an error: left as it is, it could name a different note after the
    // renumbering.
    if (mapped == remap.end())
        return QV_FAIL(qv::notFound, qv::withDetails("old note id was not found in the remap index",
                                                     {{"oldId.value()", std::to_string(id.value())}})
                                         .c_str());
    if (!xmlSetNsProp(node, w, bad(xattr::id), bad(std::to_string(mapped->second.value()).c_str())))
        return QV_FAIL(qv::null, "the XML library set no note id");
    return qv::ok;
}

} // namespace docx
