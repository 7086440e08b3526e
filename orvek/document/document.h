#ifndef DOVETEL_ORVEK_DOCUMENT_DOCUMENT_H
#define DOVETEL_ORVEK_DOCUMENT_DOCUMENT_H

// One input of a merge and the point where a file format plugs into the
// engine. A format derives from Document, gives the whole input as one
// object and wraps the merged whole input in an output document; the
// document observers that the format subscribes preprocess, explain and
// pack everything else. A document is always owned by a shared pointer.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"
#include "orvek/system/task_future.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/functional/hash_fwd.hpp>

namespace nfr {
template <class IListener> class SharedNotifier;
template <class IListener> class LightWeakNotifier;
template <class Notifier, class InterestId, class Hash> class CacheNotifier;
} // namespace nfr

namespace orvek {

class DescriptorManager;
class IDocumentObserver;
class IMetadataProvider;
class OutputDocument;
typedef boost::shared_ptr<DescriptorManager> DescriptorManagerSPtr;
typedef boost::shared_ptr<OutputDocument> OutputDocumentSPtr;

class Document : public boost::enable_shared_from_this<Document> {
public:
    // The document observers, owned, in subscription order.
    typedef nfr::SharedNotifier<IDocumentObserver> ObserverNotifier;
    // At most one metadata provider (the merge project), held weakly.
    typedef nfr::LightWeakNotifier<IMetadataProvider> ProviderNotifier;

    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The whole input as one object; called once, on a pool thread.
    [[nodiscard]] virtual qv::ECode getObject(ObjectSPtr& result) = 0;
    // The input's metadata object (formats without metadata: qv::unexpected).
    [[nodiscard]] virtual qv::ECode getMetadata(ObjectSPtr& result) = 0;
    // The observers in subscription order (event 0), those subscribed for
    // descriptors only about objects of theirs; qv::notFound when none takes it.
    [[nodiscard]] virtual qv::ECode preprocessObject(const ObjectSPtr& object, ObjectSPtr& result);
    // The observer that last explained the object's descriptor first, then
    // all observers in order (event 1); qv::notFound when none takes it. A format
    // that cannot explain an object answers qv::notInterested.
    [[nodiscard]] virtual qv::ECode explainObject(const ObjectSPtr& object, ObjectSPtr& result);
    // The observers in subscription order (event 2), as for preprocessObject;
    // qv::notFound when none takes it.
    [[nodiscard]] virtual qv::ECode packObject(const ObjectSPtr& object, ObjectSPtr& result);
    // Explains an object this document never saw (one that came from a leg)
    // and drops the explanation, so that the document and its observers
    // know it before they pack its merge.
    [[nodiscard]] virtual qv::ECode objectDetected(const ObjectSPtr& object);
    // The output document of the merged whole-input object.
    [[nodiscard]] virtual qv::ECode createOutputDocument(const ObjectSPtr& merged, OutputDocumentSPtr& result) = 0;
    // An object left the result; nothing by default.
    [[nodiscard]] virtual qv::ECode objectDropped(const ObjectSPtr& object);

    const ObjectPartial::ESourceId& source() const { return source_; }
    void set_source(const ObjectPartial::ESourceId& source) { source_ = source; }
    const DescriptorManagerSPtr& descriptorManager() const { return descriptorManager_; }
    void set_descriptorManager(const DescriptorManagerSPtr& manager);

    const boost::shared_ptr<ObserverNotifier>& notifier() const { return notifier_; }
    const boost::shared_ptr<ProviderNotifier>& provider() const { return provider_; }

    // getObject and explainObject as tasks of the engine pool. The task
    // holds this document and the object; it writes `result`, which the
    // caller keeps alive and reads only once the future is ready.
    TaskFuture async_getObject(ObjectSPtr& result);
    TaskFuture async_explainObject(const ObjectSPtr& object, ObjectSPtr& result);

private:
    typedef nfr::CacheNotifier<ObserverNotifier, DescriptorSPtr, boost::hash<DescriptorSPtr>> ExplainCache;

    ObjectPartial::ESourceId source_;
    boost::shared_ptr<ObserverNotifier> notifier_;
    boost::shared_ptr<ExplainCache> explainCache_;
    boost::shared_ptr<ProviderNotifier> provider_;
    DescriptorManagerSPtr descriptorManager_;
};

typedef boost::shared_ptr<Document> DocumentSPtr;

} // namespace orvek

#endif
