/*
 * Implements the root of the object model: copying, shared ownership, optional metadata and the
 * base builder. A builder holds one object, changes it in place and then gives it up through one
 * of the finalize methods, after which its field access and build meet an assert. Metadata lives
 * in a separate Extra part that may be absent, so readers must allow for that.
 */
#include "orvek/object/object-partial.h"

#include "orvek/object/object.h"
#include "orvek/object/object_blocks.h"
#include "orvek/object/object_factory.h"

#include <cassert>

namespace orvek {

const char ObjectPartial::inprocName[] = "orvek.object.Object";

// Copies just the Object part, so a derived type needs a clone function of its own.
Object* ObjectPartial::clone(const Object& from) { return new Object(from); }

ObjectSPtr ObjectPartial::shared_from_this() {
    // The base class knows the pointer as ObjectPartial, hence the cast. The object must already
    // be owned by a shared pointer, or Boost throws bad_weak_ptr.
    return boost::static_pointer_cast<Object>(boost::enable_shared_from_this<ObjectPartial>::shared_from_this());
}

boost::shared_ptr<const Object> ObjectPartial::shared_from_this() const {
    return boost::static_pointer_cast<const Object>(
        boost::enable_shared_from_this<ObjectPartial>::shared_from_this());
}

const ObjectSPtr& ObjectPartial::metaData() const {
    // The method returns a reference, so the null answer needs an object that outlives the call.
    static const ObjectSPtr none;
    const Extra* extra = extra_.get();
    return extra ? extra->metaData : none;
}

ObjectPartial::Builder::Builder() : object_(new Object()) {}

ObjectPartial::Builder::Builder(const Object& from) : object_(ObjectFactory::cloneObject(from)) {}

ObjectPartial::Builder::Builder(Object* adopt) : object_(adopt) {}

// Defined here, where Object is a complete type, as destroying a held object requires.
ObjectPartial::Builder::~Builder() = default;

ObjectPartial& ObjectPartial::Builder::fields_() {
    assert(object_ && "the builder has handed its object out");
    return *object_;
}

ObjectPartial::Builder& ObjectPartial::Builder::set_metaData(const ObjectSPtr& value) {
    *mutable_metaData() = value;
    return *this;
}

ObjectSPtr* ObjectPartial::Builder::mutable_metaData() {
    Extra& extra = fields_().extra_.made();
    // Asking for the pointer already marks the field as set, even if the caller leaves it null.
    extra.hasMetaData = true;
    return &extra.metaData;
}

ObjectPartial::Builder& ObjectPartial::Builder::clear_metaData() {
    // Uses get rather than made, so clearing an object without an Extra leaves it without one.
    if (Extra* extra = fields_().extra_.get()) {
        extra->metaData.reset();
        extra->hasMetaData = false;
    }
    return *this;
}

const Object& ObjectPartial::Builder::build() const {
    assert(object_ && "the builder has handed its object out");
    return *object_;
}

ObjectSPtr ObjectPartial::Builder::finalize() {
    assert(object_ && "a builder builds one object");
    return ObjectSPtr(object_.release());
}

ObjectSPtr ObjectPartial::Builder::finalizeIn(ObjectBlocks& blocks) {
    assert(object_ && "a builder builds one object");
    return blocks.adopt(object_.release());
}

// Registration of the root type.
[[maybe_unused]] bool g_init_Object =
    ObjectFactory::registerCloneFunction(ObjectPartial::staticInprocId(), &ObjectPartial::clone);

} // namespace orvek
