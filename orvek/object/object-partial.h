#ifndef DOVETEL_ORVEK_OBJECT_OBJECT_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_OBJECT_PARTIAL_H

// Field layer of the root merge object: source and descriptor with their
// has-bits, the metadata, the type identifier and the root builder.

#include "orvek/object/partial_support.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace nfr {
template <class IListener> class LightWeakNotifier;
} // namespace nfr

namespace orvek {

class Object;
class ObjectBlocks;
class Descriptor;
class MergeObjectsSubject;
class IObjectObserver;

typedef boost::shared_ptr<Object> ObjectSPtr;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
typedef boost::shared_ptr<MergeObjectsSubject> MergeObjectsSubjectSPtr;
typedef boost::shared_ptr<IObjectObserver> IObjectObserverSPtr;

// The metadata is not in the table: it is held out of line with the
// observer notifier (see ObjectPartial::Extra).
#define ORVEK_OBJECT_FIELDS(X)                 \
    X(FIELD, ESourceId, source, )             \
    /* Compared by identity, never by text. */ \
    X(FIELD, DescriptorSPtr, descriptor, )

class ObjectPartial : public boost::enable_shared_from_this<ObjectPartial> {
public:
    // The input an object comes from.
    class ESourceId {
        ORVEK_ENUM_VALUE(ESourceId)
    public:
        static constexpr ESourceId invalid() { return ESourceId(0); }
        static constexpr ESourceId base() { return ESourceId(1); }
        static constexpr ESourceId leg1() { return ESourceId(2); }
        static constexpr ESourceId leg2() { return ESourceId(3); }
        static constexpr ESourceId merger() { return ESourceId(4); }
    };

    class Builder;

    static const char inprocName[];
    static InprocId staticInprocId() { return inprocIdOf(inprocName); }
    virtual InprocId runtimeInprocId() const { return staticInprocId(); }
    virtual ~ObjectPartial() = default;

    static ObjectSPtr downcast(const ObjectSPtr& object) { return object; }
    // A new object copied from `from`, which must be an Object exactly.
    static Object* clone(const Object& from);

    ObjectSPtr shared_from_this();
    boost::shared_ptr<const Object> shared_from_this() const;

    // An object the format code attaches; the object model never reads it.
    const ObjectSPtr& metaData() const;
    bool exist_metaData() const {
        const Extra* extra = extra_.get();
        return extra && extra->hasMetaData;
    }

protected:
    ObjectPartial() = default;
    ObjectPartial(const ObjectPartial&) = default;
    ObjectPartial& operator=(const ObjectPartial&) = default;

    // What few objects carry, out of line: the many small objects of a
    // merge (lines, merged items) hold one null pointer for it. A clone
    // copies it, so it shares the metadata and the notifier.
    struct Extra {
        ObjectSPtr metaData;
        bool hasMetaData = false;
        // The one object observer's notifier, made on first subscription.
        boost::shared_ptr<nfr::LightWeakNotifier<IObjectObserver>> notifier;
    };
    partial::OutOfLine<Extra> extra_;

    ORVEK_FIELDS(ORVEK_OBJECT_FIELDS)
};

// Holds the object under construction until finalize hands it out; a
// builder destroyed before that deletes it.
class ObjectPartial::Builder {
public:
    Builder();
    // Starts on a clone of `from`, made by the clone function registered for
    // its runtime type, so the copy keeps the most derived type.
    explicit Builder(const Object& from);
    // Adopts an object that a derived level's builder allocated.
    explicit Builder(Object* adopt);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    ORVEK_FIELD_ACCESSORS(ORVEK_OBJECT_FIELDS)
    Builder& set_metaData(const ObjectSPtr& value);
    ObjectSPtr* mutable_metaData();
    Builder& clear_metaData();

    // The object under construction, still owned by the builder.
    const Object& build() const;
    // Hands the object out; the builder is empty afterwards.
    ObjectSPtr finalize();
    // Hands out an object the builder adopted from blocks.room(), under its
    // block's count.
    ObjectSPtr finalizeIn(ObjectBlocks& blocks);

protected:
    std::unique_ptr<Object> object_;

private:
    ObjectPartial& fields_();
};

} // namespace orvek

// Setters of the root level repeated in a derived level's builder, so that
// a chain of calls keeps the derived builder type.
#define ORVEK_OBJECT_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::orvek::ObjectPartial, kind, T, name, d)
#define ORVEK_OBJECT_BUILDER_SETTERS                                     \
    ORVEK_OBJECT_FIELDS(ORVEK_OBJECT_FORWARDER_)                         \
    Builder& set_metaData(const ::orvek::ObjectSPtr& value) {            \
        ::orvek::ObjectPartial::Builder::set_metaData(value);            \
        return *this;                                                    \
    }

// The constructors, build and finalize of a derived level's builder; the
// definitions come from ORVEK_BUILDER_DEFINITIONS in the level's source.
#define ORVEK_BUILDER_DECLARATIONS(Type, TypeSPtr)                                           \
    explicit Builder(const Type& from);                                                      \
    explicit Builder(Type* adopt);                                                           \
    const Type& build() const;                                                               \
    TypeSPtr finalize();

#define ORVEK_BUILDER_DEFINITIONS(Partial, Type, ParentPartial)                              \
    Partial::Builder::Builder(const Type& from) : ParentPartial::Builder(from) {}             \
    Partial::Builder::Builder(Type* adopt) : ParentPartial::Builder(adopt) {}                \
    const Type& Partial::Builder::build() const {                                            \
        return static_cast<const Type&>(::orvek::ObjectPartial::Builder::build());           \
    }                                                                                        \
    boost::shared_ptr<Type> Partial::Builder::finalize() {                                   \
        return boost::static_pointer_cast<Type>(::orvek::ObjectPartial::Builder::finalize()); \
    }

// The type identifier, downcast, clone and typed shared_from_this that the
// field layer of a derived type declares; the abstract form has no clone.
#define ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(Type, TypeSPtr)                                  \
public:                                                                                      \
    static const char inprocName[];                                                          \
    static ::orvek::InprocId staticInprocId() { return ::orvek::inprocIdOf(inprocName); }     \
    ::orvek::InprocId runtimeInprocId() const override { return staticInprocId(); }          \
    static TypeSPtr downcast(const ::orvek::ObjectSPtr& object);                             \
    TypeSPtr shared_from_this();                                                             \
    boost::shared_ptr<const Type> shared_from_this() const;

#define ORVEK_PARTIAL_DECLARATIONS(Type, TypeSPtr)                                           \
    ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(Type, TypeSPtr)                                      \
    static ::orvek::Object* clone(const ::orvek::Object& from);

#define ORVEK_ABSTRACT_PARTIAL_DEFINITIONS(Partial, Type, name)                              \
    const char Partial::inprocName[] = name;                                                 \
    boost::shared_ptr<Type> Partial::downcast(const ::orvek::ObjectSPtr& object) {           \
        return boost::static_pointer_cast<Type>(object);                                     \
    }                                                                                        \
    boost::shared_ptr<Type> Partial::shared_from_this() {                                    \
        return boost::static_pointer_cast<Type>(::orvek::ObjectPartial::shared_from_this());  \
    }                                                                                        \
    boost::shared_ptr<const Type> Partial::shared_from_this() const {                        \
        return boost::static_pointer_cast<const Type>(::orvek::ObjectPartial::shared_from_this()); \
    }

#define ORVEK_PARTIAL_DEFINITIONS(Partial, Type, name)                                       \
    ORVEK_ABSTRACT_PARTIAL_DEFINITIONS(Partial, Type, name)                                  \
    ::orvek::Object* Partial::clone(const ::orvek::Object& from) {                           \
        return new Type(static_cast<const Type&>(from));                                     \
    }

#endif
