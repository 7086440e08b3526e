#include "core/xml/string_output_buffer.h"

#include "core/error/qverror.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

namespace xml {

namespace {

int iowriteString(void* context, const char* bytes, int length) {
    static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
    return length;
}

int ioclose(void*) { return 0; }

} // namespace

qv::ECode StringOutputBuffer::convert(const XmlDocSPtr& doc, std::string& out) {
    if (!doc)
        return QV_FAIL(qv::null, "no XML document to write out");
    // One pass straight into the string; the library's own count of the
    // bytes written confirms it.
    std::string text;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(&iowriteString, &ioclose, &text, nullptr);
    if (!buffer)
        return QV_FAIL(qv::unexpected, nullptr);
    const int written = xmlSaveFormatFileTo(buffer, doc.get(), "utf-8", 1); // consumes the buffer
    if (written < 0 || static_cast<std::size_t>(written) != text.size())
        return QV_FAIL(qv::unexpected, nullptr);
    out.swap(text);
    return qv::ok;
}

} // namespace xml
