#ifndef DOVETEL_DOCX_PART_NOTES_PART_MIXIN_H
#define DOVETEL_DOCX_PART_NOTES_PART_MIXIN_H

// Ids of footnotes and endnotes and of their references: read, written,
// made unique where a reference repeats, and rewritten through the remap
// index of a merged notes part.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"
#include "docx/object/note.h"

#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace docx {

class ElementNames;

class NotesPartMixin {
public:
    struct xns {
        static constexpr const char* w = "w";
    };
    struct xattr {
        static constexpr const char* id = "id";
        static constexpr const char* type = "type";
    };
    struct ntype {
        static constexpr const char* normal = "normal";
    };
    struct hasher {
        std::size_t operator()(const NoteId& id) const { return static_cast<std::size_t>(id.value()); }
    };
    // Input id to the id of the merged note.
    typedef std::unordered_map<NoteId, NoteId, hasher> RemapIndex;
    // The fresh id of a repeated reference to the id it repeated.
    typedef std::map<NoteId, NoteId> Duplicates;

    // The node's w:type, or "normal" without one. Always qv::ok.
    [[nodiscard]] static qv::ECode getNoteType(xmlNode* node, NoteType& type);
    // The node's w:id; qv::null without one, qv::invalidDataFormat when it is no
    // signed 64-bit decimal number.
    [[nodiscard]] static qv::ECode getNoteId(xmlNode* node, NoteId& id);
    // Sets w:id in the node's namespace; qv::null when it cannot be set.
    [[nodiscard]] static qv::ECode setNoteId(const NoteId& id, xmlNode* node);
    // The elements of a local name (any namespace), in document order.
    struct Found {
        const char* name;
        std::vector<xmlNode*> elements;
    };
    // Finds the elements of each name in the subtree in one walk; names,
    // when given, records the name of every element on the way.
    static void findByName(xmlNode* start, std::vector<Found>& found, ElementNames* names = nullptr);
    // The same for one node of a walk of the caller's own.
    static void findInNode(const xmlNode* node, std::vector<Found>& found, ElementNames* names);
    // The ids of the elements of that local name (any namespace) in the subtree.
    [[nodiscard]] static qv::ECode collectNoteIds(const char* name, xmlNode* start, std::set<NoteId>& ids);
    // The ids of the elements found.
    [[nodiscard]] static qv::ECode collectNoteIds(const std::vector<xmlNode*>& references, std::set<NoteId>& ids);
    // Every element of that local name after the first with the same id
    // gets a fresh id above the largest one, written in the namespace of
    // start; duplicates maps each fresh id to the id it repeated.
    [[nodiscard]] static qv::ECode makeNotesUnique(const char* name, xmlNode* start, Duplicates& duplicates);
    // The same over the elements found, writing the ids in ns.
    [[nodiscard]] static qv::ECode makeNotesUnique(const std::vector<xmlNode*>& references, xmlNs* ns,
                                                   Duplicates& duplicates);
    // Rewrites the w:id of every w element of that local name through the
    // index; qv::notFound for an id it does not hold.
    [[nodiscard]] static qv::ECode updateNoteIds(const RemapIndex& remap, const char* name, xmlNode* start);
    // The namespace updateNoteIds matches and writes in, looked up at the
    // start; null when there is none and so nothing to rewrite.
    static xmlNs* referenceNamespace(xmlNode* start);
    // An element updateNoteIds rewrites: that local name in that namespace.
    static bool isReference(const xmlNode* node, const xmlNs* w, const char* name);
    // updateNoteIds for one such element.
    [[nodiscard]] static qv::ECode updateNoteId(const RemapIndex& remap, xmlNode* node, xmlNs* w);
};

} // namespace docx

#endif
