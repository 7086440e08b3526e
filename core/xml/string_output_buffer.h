#ifndef DOVETEL_CORE_XML_STRING_OUTPUT_BUFFER_H
#define DOVETEL_CORE_XML_STRING_OUTPUT_BUFFER_H

#include "core/error/object/error.h"
#include "core/xml/xml_doc.h"

#include <string>

namespace xml {

class StringOutputBuffer {
public:
    // out becomes the document's indented text, encoding declared "utf-8":
    // the form in which parts are written into packages. qv::unexpected when the
    // library fails or the text written differs from what it reports.
    [[nodiscard]] static qv::ECode convert(const XmlDocSPtr& doc, std::string& out);
};

} // namespace xml

#endif
