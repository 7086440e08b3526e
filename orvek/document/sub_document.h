#ifndef DOVETEL_ORVEK_DOCUMENT_SUB_DOCUMENT_H
#define DOVETEL_ORVEK_DOCUMENT_SUB_DOCUMENT_H

// A document observer that stands for one part of a document. It copies the
// document's source and descriptor manager when it is made and reaches the
// document's notifiers through weak links; whoever makes it subscribes it.

#include "orvek/document/document.h"
#include "orvek/document/i_document_observer.h"

#include <boost/weak_ptr.hpp>

namespace orvek {

class SubDocument : public IDocumentObserver, public boost::enable_shared_from_this<SubDocument> {
public:
    explicit SubDocument(const DocumentSPtr& parent);
    ~SubDocument() override;

    const ObjectPartial::ESourceId& source() const { return source_; }
    const DescriptorManagerSPtr& descriptorManager() const { return descriptorManager_; }

    // The parent's notifiers while the parent lives; empty afterwards.
    boost::shared_ptr<Document::ObserverNotifier> notifier() const { return notifier_.lock(); }
    boost::shared_ptr<Document::ProviderNotifier> provider() const { return provider_.lock(); }

private:
    ObjectPartial::ESourceId source_;
    boost::weak_ptr<Document::ObserverNotifier> notifier_;
    boost::weak_ptr<Document::ProviderNotifier> provider_;
    DescriptorManagerSPtr descriptorManager_;
};

typedef boost::shared_ptr<SubDocument> SubDocumentSPtr;

} // namespace orvek

#endif
