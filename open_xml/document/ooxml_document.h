#ifndef DOVETEL_OPEN_XML_DOCUMENT_OOXML_DOCUMENT_H
#define DOVETEL_OPEN_XML_DOCUMENT_OOXML_DOCUMENT_H

// One Office Open XML input package: the common base of the package
// formats. It reads its package into the document group (the directory
// collections, then the dictionary of the parts no directory claims), keeps
// the path remap that the merge feeds back, and writes a merged group into
// a temporary package with regenerated relationships and content types.

#include "open_xml/object/content_type.h"
#include "open_xml/object/ooxml_metadata-partial.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship-partial.h"
#include "open_xml/part/ooxml_part.h"
#include "open_xml/part/part-partial.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/i_object_observer.h"
#include "zip/zip_document.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/thread/mutex.hpp>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvek {
class DependencyManager;
typedef boost::shared_ptr<DependencyManager> DependencyManagerSPtr;
class TimeMergeAgency;
typedef boost::shared_ptr<TimeMergeAgency> TimeMergeAgencySPtr;
} // namespace orvek

namespace ooxml {

class Part;
typedef boost::shared_ptr<Part> PartSPtr;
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

    explicit OoxmlDocument(const primitive::LocalPathSPtr& path);
    ~OoxmlDocument() override;

    boost::shared_ptr<OoxmlDocument> shared_from_this();

    // The input's revision label, white space trimmed at both ends. Always qv::ok.
    [[nodiscard]] qv::ECode setDocumentRevision(const std::string& revision);
    const std::string& documentRevision() const { return mDocumentRevision; }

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

    const PathRemap& pathRemap() const { return mPathRemap; }
    PathRemap& mutablePathRemap() { return mPathRemap; }
    const RelationshipTypeMap& relationshipTypeReplacements() const { return mRelationshipTypeReplacements; }
    const std::vector<PartDirectorySPtr>& directories() const { return mDirectories; }

protected:
    // qv::ok when the open package is of the format's type.
    [[nodiscard]] virtual qv::ECode checkMyFileType() = 0;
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

    // The format's directories, in claiming order.
    std::vector<PartDirectorySPtr> mDirectories;
    orvek::TimeMergeAgencySPtr mTimeAgency;
    std::string mDocumentRevision;
    PathRemap mPathRemap;
    RelationshipTypeMap mRelationshipTypeReplacements;

private:
    // Reads "/docProps/core.xml": modified date (the source's time for the
    // agency) and author into the metadata.
    [[nodiscard]] qv::ECode initDocumentProperties(const PartSPtr& part, OoxmlMetadataPartial::Builder& metadata);
    // Replaces an XML entry's part by an XML part of its parsed tree; other
    // entries and XML parts stay.
    [[nodiscard]] qv::ECode parseXmlEntry(PartSPtr& part);
    // Records the relationships between the unclaimed parts.
    [[nodiscard]] qv::ECode recordDependencies(const PartsByName& allParts, const PartsByName& unclaimedParts,
                                               const orvek::DependencyManagerSPtr& dependencies);

    bool mHasCoreProperties = false;
    boost::posix_time::ptime mModifiedDate;
    std::string mAuthor;
    // Guards mPathRemap against notices of collections merged concurrently.
    boost::mutex mRemapMutex;
};

typedef boost::shared_ptr<OoxmlDocument> OoxmlDocumentSPtr;

} // namespace ooxml

#endif
