#ifndef DOVETEL_OPEN_XML_DIRECTORY_PART_DIRECTORY_H
#define DOVETEL_OPEN_XML_DIRECTORY_PART_DIRECTORY_H

// Base of the handlers of numbered part folders (media, charts, slides ...).
// While a package is read, a directory claims the parts directly inside its
// folder, makes each part and its relationships one entry (a complex blob)
// and hands the document one collection of its entries: a set, a sequence
// or a one-entry dictionary. After the merge it numbers the kept entries
// afresh, records which old part path becomes which output path and which
// parts are dropped, and names the entries when the package is written.
//
// Subclasses set the collection type, the descriptors and optionally the
// content type and metadata in their constructor, call setPath last, and
// give the output path of an index (itemPathForIndex).

#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/object/object-partial.h"

#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvek {
class Blob;
class Document;
typedef boost::shared_ptr<Blob> BlobSPtr;
typedef boost::shared_ptr<Document> DocumentSPtr;
} // namespace orvek

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace ooxml {

class ContentType;
class OoxmlMetadata;
class RelationshipsBlob;
typedef boost::shared_ptr<ContentType> ContentTypeSPtr;
typedef boost::shared_ptr<OoxmlMetadata> OoxmlMetadataSPtr;
typedef boost::shared_ptr<RelationshipsBlob> RelationshipsBlobSPtr;

class PartDirectory;
typedef boost::shared_ptr<PartDirectory> PartDirectorySPtr;

class PartDirectory : private RelationshipPartMixin {
public:
    typedef orvek::ObjectPartial::ESourceId ESourceId;

    // The kind of collection made from the entries.
    class CollectionType {
        ORVEK_ENUM_VALUE(CollectionType)
    public:
        static constexpr CollectionType set() { return CollectionType(1); }
        static constexpr CollectionType sequence() { return CollectionType(2); }
        static constexpr CollectionType singleton() { return CollectionType(3); }
    };

    struct desc {
        // The relationships member of an entry.
        static const orvek::DescriptorSPtr entryRelationship;
    };

    // Entries by identity.
    struct EntryHasher {
        std::size_t operator()(const orvek::BlobSPtr& entry) const {
            return std::hash<const void*>()(entry.get());
        }
    };
    typedef std::unordered_set<orvek::BlobSPtr, EntryHasher> EntrySet;
    // Parts that a directory has loaded, by identity.
    typedef std::set<PartSPtr> ClaimedParts;
    // A kept merged entry and the entries of the inputs it stands for.
    typedef std::pair<orvek::BlobSPtr, std::vector<orvek::BlobSPtr>> EntrySources;
    // A value of a merged set or sequence: the entry it stands for, the
    // entries of the inputs behind it, and whether the merge removed it or
    // took it from a change.
    struct MergedValue {
        orvek::BlobSPtr entry;
        std::vector<orvek::BlobSPtr> sources;
        bool removed;
        bool changed;
    };

    PartDirectory();
    virtual ~PartDirectory();
    PartDirectory(const PartDirectory&) = delete;
    PartDirectory& operator=(const PartDirectory&) = delete;

    // The part lies directly in the folder (not in a subfolder) and, when a
    // content type is set, has it.
    virtual bool isEntryPart(const PartSPtr& part) const;
    // The part lies directly in the folder's "_rels/" folder.
    virtual bool isEntryRelationshipPart(const PartSPtr& part) const;
    // Every part isEntryPart takes lies directly in the folder; false when
    // an entry may lie anywhere.
    virtual bool entriesLieInFolder() const { return true; }
    // The item or entry descriptor (identity).
    virtual bool isEntryDescriptor(const orvek::DescriptorSPtr& descriptor) const;
    // The collection descriptor (identity).
    virtual bool isCollectionDescriptor(const orvek::DescriptorSPtr& descriptor) const;
    // The output path of the entry at a 0-based index of the merged
    // collection; path is the entry's part path before renumbering.
    [[nodiscard]] virtual qv::ECode itemPathForIndex(const PartPathSPtr& path, std::size_t index,
                                                     PartPathSPtr& out) = 0;

    // Makes the part and its relationships part one entry. An XML part is
    // copied with the item descriptor, its relationships renumbered into
    // their normal form (its r: references rewritten) and its checksum taken
    // afterwards. qv::unexpected for a second entry of a singleton, for a
    // relationships part of another content type and for a relationship
    // target missing from the package; qv::reject for a relationship to
    // another part of this directory.
    [[nodiscard]] virtual qv::ECode loadEntry(const orvek::DocumentSPtr& document, const PartSPtr& part,
                                              const PartMap& parts, ClaimedParts& claimed);
    // Appends exactly one collection (an empty pointer for a singleton
    // without entry); entries are in part path order, numbers compared by value.
    [[nodiscard]] virtual qv::ECode appendEntryCollections(const ESourceId& source,
                                                           std::vector<orvek::ObjectSPtr>& collections,
                                                           OoxmlDocumentContextSPtr context);
    // Records, for this input, old part path -> output path of every kept
    // entry (and of its relationships part) in remap_; keeps the collection.
    [[nodiscard]] virtual qv::ECode remapEntries(const ESourceId& source, const orvek::ObjectSPtr& merged);
    // A copy of this directory's entry whose relationship targets follow the
    // remap; it replaces the entry in entries_. qv::unexpected for another
    // object or an entry without exactly two members.
    [[nodiscard]] virtual qv::ECode preprocessEntry(const orvek::ObjectSPtr& entry, const PathRemap& remap,
                                                    orvek::ObjectSPtr& out);
    // Folds a singleton collection's entry into this directory's collection;
    // qv::unexpected here.
    [[nodiscard]] virtual qv::ECode addEntryFromSingleton(orvek::ObjectSPtr& singleton, orvek::ObjectSPtr& collection);
    // Hooks; qv::ok and nothing done here. The load hooks run before an XML
    // entry's checksum is taken, the save hook for each written XML entry.
    [[nodiscard]] virtual qv::ECode saveXmlPartRelEntryPostprocess(const PartPathSPtr& outputPath,
                                                                   std::vector<RelationshipSPtr>& relationships,
                                                                   OoxmlDocumentContextSPtr context,
                                                                   xml::XmlElementSPtr root);
    [[nodiscard]] virtual qv::ECode loadXmlPartEntryPreprocess(const PartSPtr& part, const PartMap& parts,
                                                               xml::XmlElementSPtr root);
    [[nodiscard]] virtual qv::ECode loadXmlRelEntryPreprocess(std::vector<RelationshipSPtr>& relationships);

    const PartPathSPtr& path() const { return path_; }
    const PartPathSPtr& relationshipPath() const { return relationshipPath_; }
    // The context of the directory's document, whose options number the
    // output entries; the document sets it when it explains its package.
    void setDocumentContext(const OoxmlDocumentContextSPtr& context) { documentContext_ = context; }
    const OoxmlDocumentContextSPtr& documentContext() const { return documentContext_; }
    // The folder (with its trailing '/') and its "_rels/" folder.
    void setPath(const PartPathSPtr& path);
    void setContentType(const ContentTypeSPtr& contentType);

    // The first directory of the collection descriptor; qv::unexpected when none.
    [[nodiscard]] static qv::ECode findDirectory(const std::vector<PartDirectorySPtr>& directories,
                                                 const orvek::DescriptorSPtr& descriptor, std::size_t& index);
    // The collection of the entries, with the metadata group when metadata
    // is set. qv::impossible for more than one singleton entry or an unset type.
    [[nodiscard]] qv::ECode makeEntryCollection(const ESourceId& source, const std::vector<orvek::BlobSPtr>& entries,
                                                OoxmlDocumentContextSPtr context, orvek::ObjectSPtr& out);

    // Records the drop marker for this input's entries that a merged set or
    // sequence removed; nothing for a singleton.
    [[nodiscard]] qv::ECode addDroppedParts(const ESourceId& source, const orvek::ObjectSPtr& merged);
    // Adds remap_'s records to the document's remap; paths it holds keep
    // their value. Always qv::ok.
    [[nodiscard]] qv::ECode addPathsToRemap(PathRemap& remap) const;
    // The kept merged entries with the input entries they stand for.
    [[nodiscard]] qv::ECode sourcesOfCollection(const orvek::ObjectSPtr& merged, std::vector<EntrySources>& out) const;
    // The kept merged entries, in collection order.
    [[nodiscard]] qv::ECode valuesOfCollection(const orvek::ObjectSPtr& merged, std::vector<orvek::BlobSPtr>& out) const;
    // Every value of a merged set or sequence, removed ones included, in
    // collection order; nothing for a singleton.
    [[nodiscard]] qv::ECode mergedValuesOfCollection(const orvek::ObjectSPtr& merged,
                                                     std::vector<MergedValue>& out) const;
    // The output path of each kept entry, by index.
    [[nodiscard]] qv::ECode pathsOfCollection(const orvek::ObjectSPtr& merged, std::vector<PartPathSPtr>& out);
    // itemPathForIndex of the entry's part path.
    [[nodiscard]] qv::ECode pathForIndex(const orvek::BlobSPtr& item, const std::size_t& index, PartPathSPtr& out);
    // The path of an entry's item (its first member).
    [[nodiscard]] static qv::ECode pathOfEntry(const orvek::BlobSPtr& item, PartPathSPtr& out);
    // Appends the output paths of the kept entries of the stored merged
    // collection; qv::null before remapEntries.
    [[nodiscard]] qv::ECode resultPartPathList(std::vector<PartPathSPtr>& out);

    const EntrySet& entries() const { return entries_; }
    const PathRemap& remap() const { return remap_; }

protected:
    // The relationships blob of the part's relationships part (empty without
    // one), read as stored.
    [[nodiscard]] qv::ECode grabRelationships(const PartPathSPtr& partPath, const PartMap& parts, bool check,
                                              RelationshipsBlobSPtr& out);
    // The same for an XML part: the relationships in their normal form, the
    // references of the tree rewritten to match.
    [[nodiscard]] qv::ECode grabRelationships(const PartPathSPtr& partPath, const xml::XmlElementSPtr& root,
                                              const PartMap& parts, bool check, RelationshipsBlobSPtr& out,
                                              std::vector<RelationshipSPtr>& relationships);
    // Internal targets must be parts of the package outside this directory.
    [[nodiscard]] qv::ECode checkForSelfRels(const PartPathSPtr& partPath,
                                             const std::vector<RelationshipSPtr>& relationships,
                                             const PartMap& parts) const;

    CollectionType collectionType_;
    EntrySet entries_;
    ContentTypeSPtr contentType_;
    PartPathSPtr path_;
    PartPathSPtr relationshipPath_;
    OoxmlMetadataSPtr metadata_;
    orvek::DescriptorSPtr complexDescriptor_;
    orvek::DescriptorSPtr itemDescriptor_;
    orvek::DescriptorSPtr collectionDescriptor_;
    PathRemap remap_;
    orvek::ObjectSPtr resultCollection_;
    OoxmlDocumentContextSPtr documentContext_;

private:
    // The relationships of the part; in their normal form when the part's
    // XML root is given.
    [[nodiscard]] qv::ECode grabEntryRelationships(const PartPathSPtr& partPath, xmlNode* root, const PartMap& parts,
                                                   bool check, RelationshipsBlobSPtr& out,
                                                   std::vector<RelationshipSPtr>& relationships);
    // The relationships part of the part, when the parts hold one.
    [[nodiscard]] qv::ECode findRelationshipPart(const PartPathSPtr& partPath, const PartMap& parts,
                                                 PartSPtr& relsPart) const;
    // The values of a merged set or sequence.
    [[nodiscard]] qv::ECode collectionValues(const orvek::ObjectSPtr& merged,
                                             const std::vector<orvek::BlobSPtr>*& values) const;
};

// Package entries that are never read: "/[trash]/" and four hexadecimal
// digits with the extension ".dat".
class TrashDirectory {
public:
    static const PartPathSPtr directory;                // "/[trash]/"
    static const primitive::FileExtensionSPtr extension; // ".dat"

    static bool isTrashPartPath(const PartPathSPtr& path);
};

} // namespace ooxml

#endif
