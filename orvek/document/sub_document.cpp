/*
 * Gives a part of a document its parent's context, taken once in the constructor: a source or
 * descriptor manager set on the parent later does not reach it.
 */
#include "orvek/document/sub_document.h"

#include "core/notifier/light_weak_notifier.h"
#include "core/notifier/shared_notifier.h"
#include "orvek/descriptor/descriptor_manager.h"

#include <cassert>

namespace orvek {

SubDocument::SubDocument(const DocumentSPtr& parent) {
    assert(parent && "a sub-document belongs to a document");
    source_ = parent->source();
    notifier_ = parent->notifier();
    provider_ = parent->provider();
    descriptorManager_ = parent->descriptorManager();
}

SubDocument::~SubDocument() = default;

} // namespace orvek
