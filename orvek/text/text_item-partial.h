#ifndef DOVETEL_ORVEK_TEXT_TEXT_ITEM_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_ITEM_PARTIAL_H

// Field layer of the root text item: the paragraph the item was cut
// from, the type identifier and the root builder. Text items are not merge
// objects; their types are registered with TextItemFactory. The levels of
// text items have no has-bits.

#include "orvek/object/partial_support.h"

#include <boost/shared_ptr.hpp>

namespace orvek {

class TextItem;
class TextParagraph;
typedef boost::shared_ptr<TextItem> TextItemSPtr;
typedef boost::shared_ptr<TextParagraph> TextParagraphSPtr;

#define ORVEK_TEXT_ITEM_FIELDS(X)                                                 \
    /* Shared by every item cut from the paragraph; null for merged items. */    \
    X(FIELD, TextParagraphSPtr, paragraph, )

class TextItemPartial {
public:
    class Builder;

    static const char inprocName[];
    static InprocId staticInprocId() { return inprocIdOf(inprocName); }
    virtual InprocId runtimeInprocId() const { return staticInprocId(); }
    // Items may be released through any level's pointer.
    virtual ~TextItemPartial();

    static TextItemSPtr downcast(const TextItemSPtr& item) { return item; }

protected:
    TextItemPartial();
    TextItemPartial(const TextItemPartial&);
    explicit TextItemPartial(const TextParagraphSPtr& paragraph);
    TextItemPartial& operator=(const TextItemPartial&) = delete;

    ORVEK_PLAIN_FIELDS(ORVEK_TEXT_ITEM_FIELDS)
};

// Holds the item under construction until finalize hands it out; a builder
// destroyed before that deletes it.
class TextItemPartial::Builder {
public:
    // Starts on a clone of `from`, made by the clone function registered
    // for its runtime type, so the copy keeps the most derived type.
    explicit Builder(const TextItem& from);
    // Adopts an item that a derived level's builder allocated.
    explicit Builder(TextItem* adopt);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    ORVEK_PLAIN_FIELD_ACCESSORS(ORVEK_TEXT_ITEM_FIELDS)

    // The item under construction, still owned by the builder.
    const TextItem& build() const;
    // Hands the item out; the builder is empty afterwards.
    TextItemSPtr finalize();

protected:
    std::unique_ptr<TextItem> object_;

private:
    TextItemPartial& fields_();
};

} // namespace orvek

// The root setters repeated in a derived level's builder, so that a chain
// of calls keeps the derived builder type.
#define ORVEK_TEXT_ITEM_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::orvek::TextItemPartial, kind, T, name, d)
#define ORVEK_TEXT_ITEM_BUILDER_SETTERS ORVEK_TEXT_ITEM_FIELDS(ORVEK_TEXT_ITEM_FORWARDER_)

#define ORVEK_TEXT_ITEM_BUILDER_DECLARATIONS(Type, TypeSPtr)                                 \
    explicit Builder(const Type& from);                                                      \
    explicit Builder(Type* adopt);                                                           \
    const Type& build() const;                                                               \
    TypeSPtr finalize();

#define ORVEK_TEXT_ITEM_BUILDER_DEFINITIONS(Partial, Type, ParentPartial)                    \
    Partial::Builder::Builder(const Type& from) : ParentPartial::Builder(from) {}             \
    Partial::Builder::Builder(Type* adopt) : ParentPartial::Builder(adopt) {}                \
    const Type& Partial::Builder::build() const {                                            \
        return static_cast<const Type&>(::orvek::TextItemPartial::Builder::build());         \
    }                                                                                        \
    boost::shared_ptr<Type> Partial::Builder::finalize() {                                   \
        return boost::static_pointer_cast<Type>(::orvek::TextItemPartial::Builder::finalize()); \
    }

// Type identifier, downcast and clone of a derived text item level.
#define ORVEK_TEXT_ITEM_PARTIAL_DECLARATIONS(Type, TypeSPtr)                                 \
public:                                                                                      \
    static const char inprocName[];                                                          \
    static ::orvek::InprocId staticInprocId() { return ::orvek::inprocIdOf(inprocName); }     \
    ::orvek::InprocId runtimeInprocId() const override { return staticInprocId(); }          \
    static TypeSPtr downcast(const ::orvek::TextItemSPtr& item);                             \
    static ::orvek::TextItem* clone(const ::orvek::TextItem& from);

#define ORVEK_TEXT_ITEM_PARTIAL_DEFINITIONS(Partial, Type, name)                             \
    const char Partial::inprocName[] = name;                                                 \
    boost::shared_ptr<Type> Partial::downcast(const ::orvek::TextItemSPtr& item) {           \
        return boost::static_pointer_cast<Type>(item);                                       \
    }                                                                                        \
    ::orvek::TextItem* Partial::clone(const ::orvek::TextItem& from) {                       \
        return new Type(static_cast<const Type&>(from));                                     \
    }

#endif
