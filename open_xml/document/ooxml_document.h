#ifndef DOVETEL_OPEN_XML_DOCUMENT_OOXML_DOCUMENT_H
#define DOVETEL_OPEN_XML_DOCUMENT_OOXML_DOCUMENT_H

// One Office Open XML input package: the common base of the package
// formats. It reads its package into the document group (the directory
// collections, then the dictionary of the parts no directory claims), keeps
// the path remap that the merge feeds back, and writes a merged group into
// a temporary package with regenerated relationships and content types.
// The formats share its explain and pack prologues and its part dispatch
// (part_dispatch.h), with the rows of the properties and relationships parts.

#include "open_xml/object/content_type.h"
#include "open_xml/object/ooxml_metadata-partial.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship-partial.h"
#include "open_xml/part/ooxml_part.h"
#include "open_xml/part/part-partial.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/i_object_observer.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/zip_document.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/functional/hash.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvek {
class SubDocument;
class DependencyManager;
typedef boost::shared_ptr<DependencyManager> DependencyManagerSPtr;
class TimeMergeAgency;
typedef boost::shared_ptr<TimeMergeAgency> TimeMergeAgencySPtr;
} // namespace orvek

namespace ooxml {

class CorePropertiesPart;
typedef boost::shared_ptr<CorePropertiesPart> CorePropertiesPartSPtr;
class Part;
typedef boost::shared_ptr<Part> PartSPtr;
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
struct PartTest;
template <class Document>
struct PartDispatchRow;
class PartDirectory;
typedef boost::shared_ptr<PartDirectory> PartDirectorySPtr;
class UniquePartManager;
typedef boost::shared_ptr<UniquePartManager> UniquePartManagerSPtr;
class OoxmlDocumentContext;
typedef boost::shared_ptr<OoxmlDocumentContext> OoxmlDocumentContextSPtr;

class OoxmlDocument : public zip::ZipDocument, public orvek::IObjectObserver {
public:
    // Old part name of this input to its name in the merged package, or to
    // the drop marker for a part the merge removed.
    typedef std::unordered_map<PartPathSPtr, PartPathSPtr, PartPath::hasher, PartPath::hasher> PathRemap;
    // Relationship types that replace the stored ones for relationships to a part.
    typedef std::map<std::string, RelationshipTypeSPtr> RelationshipTypeMap;
    // The parts of this input by name.
    typedef std::map<std::string, PartSPtr> PartsByName;
    typedef OoxmlPart::PartMap RecordMap;

    static const PartPathSPtr mainRelationshipPath; // "/_rels/.rels"

    struct desc {
        static const orvek::DescriptorSPtr part;                // "ooxml part"
        static const orvek::DescriptorSPtr thumbnail;           // "ooxml thumbnail"
        static const orvek::DescriptorSPtr ooxmlDirectoryGroup; // "ooxml directory group"
        static const orvek::DescriptorSPtr ooxmlPartDictionary; // "ooxml part dictionary"
    };

    // One part handed to its row of the dispatch (part_dispatch.h).
    struct PartCall {
        const PartSPtr& part;
        // The handler of the part's relationships part, for rows that ask
        // for it; empty when none was made yet.
        RelationshipPartSPtr relationships;
        // The part is of this document's input: the handler explains it.
        // Otherwise the base document only makes the handler that will pack
        // the merged part.
        bool own;
        orvek::ObjectSPtr& out;
    };

    explicit OoxmlDocument(const primitive::LocalPathSPtr& path);
    ~OoxmlDocument() override;

    boost::shared_ptr<OoxmlDocument> shared_from_this();

    // The input's revision label, white space trimmed at both ends. Always qv::ok.
    [[nodiscard]] qv::ECode setDocumentRevision(const std::string& revision);
    const std::string& documentRevision() const { return documentRevision_; }

    // Keeps the merge's time policy, which then decides the thumbnail and
    // the main theme by the newest input. A format may extend it.
    [[nodiscard]] virtual qv::ECode setTimeAgency(const orvek::TimeMergeAgencySPtr& agency);

    // Reads the package again and builds the document group: a serial group
    // of the directory group (one collection per directory, in directory
    // order) and the part dictionary (one "path:" pair per unclaimed entry,
    // ordered by the relationships between them).
    [[nodiscard]] qv::ECode explainDocument(const orvek::ObjectSPtr& object, const orvek::DescriptorSPtr& descriptor,
                                            OoxmlMetadataPartial::Builder& metadata,
                                            const OoxmlDocumentContextSPtr& context, orvek::ObjectSPtr& result);

    // Refuses, before the merge builds any tree, what the package alone
    // decides, with the words and code of the merge's own refusal: it counts
    // the elements of the XML parts, as the merge will read them, into
    // runElements (qv::invalidDataFormat when a part passes the part limit,
    // or the count the run limit, of the xml::RunElementBudget in place),
    // and shows each part to checkPartBeforeMerge; xmlParts counts the
    // parts so read. A package that cannot be read so far is left to the
    // merge, which says why: qv::ok.
    [[nodiscard]] qv::ECode checkBeforeMerge(std::size_t& runElements, std::size_t& xmlParts);

    // Writes the merged document group into a new temporary package with
    // the extension and hands out a file binary of it. Every part is followed
    // by its relationships part; "[Content_Types].xml" comes last.
    [[nodiscard]] qv::ECode packDocument(const orvek::ObjectSPtr& merged, const UniquePartManagerSPtr& uniqueParts,
                                         const std::string& extension, const OoxmlDocumentContextSPtr& context,
                                         orvek::ObjectSPtr& result);

    // The modification time and the last author of the core properties;
    // qv::null when the input has none.
    [[nodiscard]] qv::ECode propertyModifiedDate(boost::posix_time::ptime& date) const;
    [[nodiscard]] qv::ECode propertyAuthor(std::string& author) const;

    // A directory entry, rewritten through this input's path remap by the
    // directory that owns it; qv::unexpected when no directory does.
    [[nodiscard]] qv::ECode preprocessObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    // A merged directory collection: its directory records this input's
    // dropped and renumbered parts into the path remap.
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr& merged) override;
    // A dropped part is remapped to the drop marker. Always qv::ok.
    [[nodiscard]] qv::ECode objectDropped(const orvek::ObjectSPtr& object) override;

    [[nodiscard]] static qv::ECode makeDocumentGroup(const orvek::ObjectPartial::ESourceId& source,
                                                     const std::vector<orvek::ObjectSPtr>& collections,
                                                     const std::vector<orvek::DictionaryPairSPtr>& pairs,
                                                     const orvek::DependencyManagerSPtr& dependencies,
                                                     const orvek::DescriptorSPtr& descriptor,
                                                     orvek::ObjectSPtr& result);

    // The format's dispatch of a part the merge hands back. qv::unable here.
    [[nodiscard]] virtual qv::ECode explainPart(const PartSPtr& part, orvek::ObjectSPtr& out);

    // The handler made for the relationships part at relsPath; empty until
    // that part is reached.
    const RelationshipPartSPtr& relationshipHandler(const PartPathSPtr& relsPath) const;

    const PathRemap& pathRemap() const { return pathRemap_; }
    PathRemap& mutablePathRemap() { return pathRemap_; }
    const RelationshipTypeMap& relationshipTypeReplacements() const { return relationshipTypeReplacements_; }
    const std::vector<PartDirectorySPtr>& directories() const { return directories_; }

protected:
    // An XML part of the input and its text, within the limits, seen by
    // checkBeforeMerge: a format refuses here what the part alone decides.
    // qv::ok here.
    [[nodiscard]] virtual qv::ECode checkPartBeforeMerge(const PartPathSPtr& path, const ContentTypeSPtr& contentType,
                                                         const std::string& text);
    // The format's document context, which carries the package options.
    virtual OoxmlDocumentContextSPtr packageContext() const = 0;
    // Lists the open package into files; qv::ok when it is of the format's type.
    [[nodiscard]] virtual qv::ECode checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) = 0;
    // False makes the part's blob not canonical.
    virtual bool partIsCanonical(const PartPathSPtr& path, const ContentTypeSPtr& contentType) = 0;
    // May change an entry's part before it is finalised and register
    // descriptors with agencies.
    [[nodiscard]] virtual qv::ECode registerAgencies(const ContentTypeSPtr& contentType,
                                                     PartPartial::Builder& part) = 0;
    // Sees the unclaimed parts once their relationships are recorded.
    [[nodiscard]] virtual qv::ECode processPartsDuringDocExplain(const PartsByName& unclaimedParts,
                                                                 const orvek::DependencyManagerSPtr& dependencies) = 0;
    // True leaves a relationship out of the dependency and target checks.
    virtual bool shouldIgnoreRelationship(const PartSPtr& part, const RelationshipSPtr& relationship) = 0;
    // The relationships of a relationships part, read once while the
    // package is explained; valid until the explanation ends.
    [[nodiscard]] qv::ECode readRelationships(const PartSPtr& relsPart,
                                              const std::vector<RelationshipSPtr>*& relationships);
    // Sees the records of the package to write once shared unique targets
    // are cloned. Nothing here.
    [[nodiscard]] virtual qv::ECode updateDuringPackingAfterCloning(RecordMap& records);

    // The records of the parts to write from the merged document group; the
    // package relationships are the record with the empty name.
    [[nodiscard]] qv::ECode getOoxmlParts(const orvek::ObjectSPtr& merged, const OoxmlDocumentContextSPtr& context,
                                          RecordMap& records);
    // Gives the second and every later relationship of a unique kind to one
    // target a copy of that target of its own.
    [[nodiscard]] static qv::ECode cloneUniquelyRelatedParts(const UniquePartManagerSPtr& uniqueParts,
                                                             RecordMap& records);

    // What every package format does with an object to explain: the whole
    // file by explainWholeFile, a package part by explainPart (its failures
    // log the part's path); the directories' collections and entries, the
    // package's containers and the format's `leaves` qv::unable; anything
    // else to the handlers.
    [[nodiscard]] qv::ECode explainPackageObject(const orvek::ObjectSPtr& object,
                                                 std::initializer_list<orvek::DescriptorSPtr> leaves,
                                                 orvek::ObjectSPtr& out);
    // The whole file into the format's document group. qv::unable here.
    [[nodiscard]] virtual qv::ECode explainWholeFile(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // What every package format does with a merged object to pack: nothing
    // for an empty one, the merged document group (described by `group`) by
    // packWholeFile, anything else to the handlers ("unable to pack object"
    // naming the descriptor).
    [[nodiscard]] qv::ECode packPackageObject(const orvek::ObjectSPtr& merged, const orvek::DescriptorSPtr& group,
                                              orvek::ObjectSPtr& out);
    // The merged document group into a temporary package. qv::unable here.
    [[nodiscard]] virtual qv::ECode packWholeFile(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

    // The part by the first of the rows whose test matches; qv::unexpected
    // when its second test fails; qv::unable with "unknown open xml part",
    // under the collidingPartMessage, for a part of this input that no row
    // takes (qv::ok for another input's).
    template <class Format>
    [[nodiscard]] qv::ECode dispatchPart(const std::vector<PartDispatchRow<Format>>& rows, const PartSPtr& part,
                                         orvek::ObjectSPtr& out);
    // Subscribes a new handler to the observer notifier, which owns it, and
    // has it explain a part of this input.
    template <class Handler>
    [[nodiscard]] qv::ECode adopt(const boost::shared_ptr<Handler>& handler, const PartCall& call);
    [[nodiscard]] qv::ECode subscribe(const boost::shared_ptr<orvek::SubDocument>& handler);

    // Rows every package format has: extended and core properties (one
    // handler for all versions) and relationships parts (kept by path).
    [[nodiscard]] qv::ECode explainAppProperties(const PartCall& call);
    [[nodiscard]] qv::ECode explainCoreProperties(const PartCall& call);
    [[nodiscard]] qv::ECode explainRelationships(const PartCall& call);
    // Sees a relationships handler before it is subscribed. Nothing here.
    virtual void relationshipHandlerMade(const RelationshipPartSPtr& handler);

    // The format's directories, in claiming order.
    std::vector<PartDirectorySPtr> directories_;
    orvek::TimeMergeAgencySPtr timeAgency_;
    std::string documentRevision_;
    PathRemap pathRemap_;
    RelationshipTypeMap relationshipTypeReplacements_;

private:
    [[nodiscard]] qv::ECode openPartCall(const PartTest& other, bool relationships, PartCall& call);
    // A part no row takes: merged whole when it is XML and its relationships
    // part has a handler, else unknownPart.
    [[nodiscard]] qv::ECode otherPart(const PartSPtr& part, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode unknownPart(const PartSPtr& part);

    // Reads "/docProps/core.xml": modified date (the source's time for the
    // agency) and author into the metadata.
    [[nodiscard]] qv::ECode initDocumentProperties(const PartSPtr& part, OoxmlMetadataPartial::Builder& metadata);
    // Replaces an XML entry's part by an XML part of its parsed tree; other
    // entries and XML parts stay.
    [[nodiscard]] qv::ECode parseXmlEntry(PartSPtr& part);
    // Records the relationships between the unclaimed parts.
    [[nodiscard]] qv::ECode recordDependencies(const PartsByName& allParts, const PartsByName& unclaimedParts,
                                               const orvek::DependencyManagerSPtr& dependencies);

    bool hasCoreProperties_ = false;
    boost::posix_time::ptime modifiedDate_;
    std::string author_;
    // Guards pathRemap_ against notices of collections merged concurrently.
    boost::mutex remapMutex_;
    std::unordered_map<PartPathSPtr, RelationshipPartSPtr, PartPath::hasher, PartPath::hasher> relationshipHandlers_;
    CorePropertiesPartSPtr coreProperties_;
    std::unordered_map<PartSPtr, std::vector<RelationshipSPtr>, boost::hash<PartSPtr>> relationshipsRead_;
};

typedef boost::shared_ptr<OoxmlDocument> OoxmlDocumentSPtr;

} // namespace ooxml

#endif
