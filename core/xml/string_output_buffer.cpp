#include "core/xml/string_output_buffer.h"

#include "core/error/qverror.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <new>
#include <string>

namespace xml {

namespace {

struct Sink {
    std::string text;
    bool outOfMemory = false;
};

// The library cannot take an exception: a write with no memory for its
// bytes fails, which ends the writing.
int iowriteString(void* context, const char* bytes, int length) {
    Sink& sink = *static_cast<Sink*>(context);
    try {
        sink.text.append(bytes, static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
        return -1;
    }
    return length;
}

int ioclose(void*) { return 0; }

} // namespace

qv::ECode StringOutputBuffer::convert(const XmlDocSPtr& doc, std::string& out) {
    if (!doc)
        return QV_FAIL(qv::null, "no XML document to write out");
    // One pass straight into the string; the library's own count of the
    // bytes written confirms it.
    Sink sink;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(&iowriteString, &ioclose, &sink, nullptr);
    if (!buffer)
        return QV_FAIL(qv::allocationFailed, "out of memory");
    const int written = xmlSaveFormatFileTo(buffer, doc.get(), "utf-8", 1); // consumes the buffer
    if (sink.outOfMemory)
        return QV_FAIL(qv::allocationFailed, "out of memory");
    if (written < 0 || static_cast<std::size_t>(written) != sink.text.size())
        return QV_FAIL(qv::unexpected, nullptr);
    out.swap(sink.text);
    return qv::ok;
}

} // namespace xml
