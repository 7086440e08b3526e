#ifndef DOVETEL_ORVEK_DOCUMENT_I_DOCUMENT_OBSERVER_H
#define DOVETEL_ORVEK_DOCUMENT_I_DOCUMENT_OBSERVER_H

// The parts of a document that preprocess, explain and pack its objects.
// Answer qv::ok to take an object, qv::notInterested when it is not yours, qv::discontinue (the
// default) never to be asked for that event again.

#include "core/error/qverror.h"
#include "orvek/object/object-partial.h"

#include <initializer_list>
#include <vector>

namespace orvek {

// Event ids under which a document asks its observers.
struct EDocumentEvent {
    enum Value : int {
        preprocessObject = 0,
        explainObject = 1,
        packObject = 2,
    };
};

class IDocumentObserver {
public:
    virtual ~IDocumentObserver() = default;

    [[nodiscard]] virtual qv::ECode onPreprocessObject(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onExplainObject(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onPackObject(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
};

typedef boost::shared_ptr<IDocumentObserver> IDocumentObserverSPtr;

// The keys under which an observer that handles only objects of these
// descriptors subscribes (Document::ObserverNotifier::subscribeFor); the
// document then asks it about no other object.
inline std::vector<const void*> descriptorKeys(std::initializer_list<const DescriptorSPtr*> descriptors) {
    std::vector<const void*> keys;
    keys.reserve(descriptors.size());
    for (const DescriptorSPtr* descriptor : descriptors)
        keys.push_back(descriptor->get());
    return keys;
}

} // namespace orvek

#endif
