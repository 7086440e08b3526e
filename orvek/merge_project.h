#ifndef DOVETEL_ORVEK_MERGE_PROJECT_H
#define DOVETEL_ORVEK_MERGE_PROJECT_H

// Drives one three-way merge from three documents to one output document.
// Each document gives its whole input as one object; the base object is
// merged with the two legs. Conflicts that no merge policy settles come back
// here: the documents of the versions explain them into finer objects on
// the engine pool, those are merged one level deeper, and the main (base)
// document packs the result. A conflict that no document can explain keeps
// one version whole and is counted.

#include "orvek/algorithm/conflict.h"
#include "orvek/algorithm/i_activity_observer.h"
#include "orvek/algorithm/i_merge_objects_observer.h"
#include "orvek/document/document.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/project.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace orvek {

class MergeProject : public IMergeObjectsObserver,
                     public IActivityObserver,
                     public IMetadataProvider,
                     public Project {
public:
    MergeProject();
    ~MergeProject() override;

    // Store the document, mark its source and give it the project's
    // descriptor manager. The base document is also the main document.
    void setBaseDocument(const DocumentSPtr& document);
    void setLeg1Document(const DocumentSPtr& document);
    void setLeg2Document(const DocumentSPtr& document);

    // Runs the merge once; qv::null when a document is not set (nothing is
    // started then), qv::reject and qv::allocationFailed from any merge level
    // unchanged (no output then).
    [[nodiscard]] virtual qv::ECode execute(OutputDocumentSPtr& output);

    // Blob and text-item conflicts reported during execute.
    bool hasConflicts() const { return conflicts_.load() != 0; }
    std::uint64_t conflictCount() const { return conflicts_.load(); }

    // The event hub of this project's merge; merge policies subscribe here
    // before execute.
    const MergeObjectsSubjectSPtr& subject() const { return subject_; }

    [[nodiscard]] qv::ECode onPreprocess(const ObjectSPtr& object, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                        ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onNewMergeThread(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                             ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackage(const ObjectSPtr& merged, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onNeedCurrentDate(boost::posix_time::ptime& date) const override;
    [[nodiscard]] qv::ECode onDrop(const ObjectSPtr& object) override;

    [[nodiscard]] qv::ECode onBlobConflict(std::size_t first, std::size_t second,
                                           const std::vector<BlobSPtr>& blobs) override;
    [[nodiscard]] qv::ECode onTextItemConflict(std::size_t first, std::size_t second,
                                               const std::vector<TextItemSPtr>& items) override;

    [[nodiscard]] qv::ECode obtainMetadata(const EMergeSource& source, ObjectSPtr& out) override;

protected:
    MergeObjectsSubjectSPtr subject_;
    DocumentSPtr baseDocument_;
    DocumentSPtr leg1Document_;
    DocumentSPtr leg2Document_;
    // Packs merged objects, learns of objects from the legs, provides the
    // metadata link and creates the output document.
    DocumentSPtr mainDocument_;

private:
    // The document of a source (base, leg 1, leg 2); null for another source.
    DocumentSPtr documentOf(const ObjectPartial::ESourceId& source) const;
    // The document of each version of a conflict; qv::impossible for a
    // version whose document is not known.
    [[nodiscard]] qv::ECode documentsOf(const Conflict& conflict, DocumentSPtr (&documents)[3]) const;
    // Has the documents explain the versions of a conflict and merges the
    // explanations one level deeper; a conflict that no document explains
    // keeps one version whole, one that every document explains into
    // nothing has no result.
    [[nodiscard]] qv::ECode explainAndMerge(const Conflict& conflict, ObjectSPtr& out);
    // Merges the versions of a conflict; a merge that fails (other than with
    // qv::reject or qv::allocationFailed) is resolved through the subject. `merged` tells whether
    // the merge itself succeeded.
    [[nodiscard]] qv::ECode mergeOrResolve(const Conflict& conflict, ObjectSPtr& out, bool& merged);
    // mergeOrResolve, and the versions are told of a merged result.
    [[nodiscard]] qv::ECode mergeExplained(const Conflict& conflict, ObjectSPtr& out);
    // Settles a conflict that no document explains by keeping `kept` whole;
    // counts it when versions differ (not a single version).
    void keepWhole(const Conflict& conflict, const ObjectSPtr& kept, ObjectSPtr& out);
    bool isKeptWhole(const ObjectSPtr& object);

    std::atomic<std::uint64_t> conflicts_{0};
    boost::posix_time::ptime currentDate_;

    // Versions kept whole; their stored form is their packed form.
    boost::mutex keptMutex_;
    std::unordered_set<const Object*> kept_;
    std::vector<ObjectSPtr> keptAlive_;
};

typedef boost::shared_ptr<MergeProject> MergeProjectSPtr;

} // namespace orvek

#endif
