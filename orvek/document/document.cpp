/*
 * Passes the questions about an object to the subscribed observers and runs the slow ones as pool
 * tasks. Preprocessing and packing go straight to the notifier, while explaining goes through a
 * cache built on that same notifier. The observer's answer lands in the caller's result through a
 * captured reference.
 */
#include "orvek/document/document.h"

#include "core/notifier/cache_notifier.h"
#include "core/notifier/light_weak_notifier.h"
#include "core/notifier/shared_notifier.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/i_document_observer.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/document/output_document.h"
#include "orvek/object/object.h"
#include "orvek/system/global_thread_pool.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <cassert>

namespace orvek {

// The cache takes notifier_, so that member must stay declared before explainCache_: members are
// initialised in declaration order.
Document::Document()
    : notifier_(boost::make_shared<ObserverNotifier>()),
      explainCache_(boost::make_shared<ExplainCache>(notifier_)),
      provider_(boost::make_shared<ProviderNotifier>()) {}

Document::~Document() = default;

namespace {

// Observers subscribed for descriptors are asked only about objects of theirs.
const void* descriptorKey(const ObjectSPtr& object) { return object ? object->descriptor().get() : nullptr; }

} // namespace

void Document::set_descriptorManager(const DescriptorManagerSPtr& manager) { descriptorManager_ = manager; }

qv::ECode Document::preprocessObject(const ObjectSPtr& object, ObjectSPtr& result) {
    QV_TRY(notifier_->findFirstInterested(
        descriptorKey(object), EDocumentEvent::preprocessObject,
        [object, &result](IDocumentObserver* observer) { return observer->onPreprocessObject(object, result); },
        qv::notFound));
    return qv::ok;
}

qv::ECode Document::explainObject(const ObjectSPtr& object, ObjectSPtr& result) {
    // Kept as a shared pointer because the cache is keyed by DescriptorSPtr, not by the raw
    // address the other two methods pass; a null object gives a null key.
    const DescriptorSPtr descriptor = object ? object->descriptor() : DescriptorSPtr();
    QV_TRY(explainCache_->findFirstInterested(
        descriptor, EDocumentEvent::explainObject,
        [object, &result](IDocumentObserver* observer) { return observer->onExplainObject(object, result); },
        qv::notFound));
    return qv::ok;
}

qv::ECode Document::packObject(const ObjectSPtr& object, ObjectSPtr& result) {
    QV_TRY(notifier_->findFirstInterested(
        descriptorKey(object), EDocumentEvent::packObject,
        [object, &result](IDocumentObserver* observer) { return observer->onPackObject(object, result); },
        qv::notFound));
    return qv::ok;
}

qv::ECode Document::objectDetected(const ObjectSPtr& object) {
    // Only the effect on the observers matters here, so the explanation ends with this call.
    ObjectSPtr explained;
    const qv::ECode code = explainObject(object, explained);
    // The descriptor text is added as context for the error; the code itself goes back unchanged.
    if (qv::isError(code)) {
        const std::string message = qv::withDetails(
            "objectDetected failed for object:",
            {{"pObject->descriptor()->value()", descriptorText(object ? object->descriptor() : DescriptorSPtr())}});
        QV_CONTEXT(message.c_str());
        return code;
    }
    return qv::ok;
}

qv::ECode Document::objectDropped(const ObjectSPtr&) { return qv::ok; }

namespace {

tpool::ThreadPool& pool() {
    assert(gThreadPool && "the engine pool exists from start-up level 3 on");
    return *gThreadPool;
}

} // namespace

TaskFuture Document::async_getObject(ObjectSPtr& result) {
    // The bound shared_from_this keeps the document alive until the task is done, so a shared
    // pointer must already own it when this is called. Without boost::ref, bind would store a copy
    // of result and the caller's pointer would stay unset. The call is virtual, so the format's
    // own getObject runs.
    return pool().schedule(boost::bind(&Document::getObject, shared_from_this(), boost::ref(result)));
}

TaskFuture Document::async_explainObject(const ObjectSPtr& object, ObjectSPtr& result) {
    // The object is bound by value, so the caller may reset its own pointer while the task waits;
    // result is bound by reference and may not go away.
    return pool().schedule(boost::bind(&Document::explainObject, shared_from_this(), object, boost::ref(result)));
}

} // namespace orvek
