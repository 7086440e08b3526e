#ifndef DOVETEL_OPEN_XML_PART_OBJECT_VIEW_H
#define DOVETEL_OPEN_XML_PART_OBJECT_VIEW_H

// A merge object viewed as the kind a handler needs: empty when the object
// is empty or of another kind.

#include "orvek/object/object_factory.h"

namespace ooxml {

// Partial is the field layer of the kind (orvek::XmlBlobPartial, PartPartial ...).
template <class Partial>
auto viewAs(const orvek::ObjectSPtr& object) -> decltype(Partial::downcast(object)) {
    if (!orvek::ObjectFactory::isA(object, Partial::staticInprocId()))
        return {};
    return Partial::downcast(object);
}

} // namespace ooxml

#endif
