#include "core/xml/xml_object.h"

namespace xml {

XmlObject::~XmlObject() = default;

} // namespace xml
