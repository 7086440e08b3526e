#ifndef DOVETEL_DOCX_PART_NOTES_PART_MIXIN_H
#define DOVETEL_DOCX_PART_NOTES_PART_MIXIN_H

// The ids of footnotes and endnotes and of the references to them: read,
// written, made unique and renumbered through a remap.

#include "core/error/object/error.h"
#include "docx/object/note.h"

#include <libxml/tree.h>

#include <functional>
#include <map>
#include <unordered_map>

namespace docx {

class NotesPartMixin {
public:
    struct hasher {
        std::size_t operator()(const NoteId& id) const { return std::hash<std::int64_t>()(id.value()); }
    };
    typedef std::unordered_map<NoteId, NoteId, hasher> RemapIndex;
    // New id of a repeated reference -> the id it repeated.
    typedef std::map<NoteId, NoteId> Duplicates;

    struct xns {
        static const char* const w;
    };
    struct xattr {
        static const char* const id;
        static const char* const type;
    };
    struct ntype {
        static const char* const normal;
    };

    // The node's w:type, or "normal" without one.
    static NoteType getNoteType(xmlNode* node);
    // The node's w:id as a signed decimal number: qv::null without one,
    // qv::invalidDataFormat for a value that is no number in range.
    [[nodiscard]] static qv::ECode getNoteId(xmlNode* node, NoteId& id);
    // Sets w:id, in the node's own namespace; qv::null when it cannot be set.
    [[nodiscard]] static qv::ECode setNoteId(const NoteId& id, xmlNode* node);
    // Gives every repeated reference named `name` under `start` a fresh id
    // above the largest one and records it.
    [[nodiscard]] static qv::ECode makeNotesUnique(const char* name, xmlNode* start, Duplicates& duplicates);
    // Rewrites the id of every w: reference named `name` under `start`
    // through the remap; qv::notFound for an id it lacks.
    [[nodiscard]] static qv::ECode updateNoteIds(const RemapIndex& remap, const char* name, xmlNode* start);
};

} // namespace docx

#endif
