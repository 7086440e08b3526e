// One word-processing package rendered as the comparison's plain text.

#include "fuzz/targets.h"

#include "core/error/qverror.h"
#include "docx-plain/convertor.h"
#include "docx-plain/sax_library.h"

namespace fuzz {

int runDocxPlain(const std::uint8_t* data, std::size_t size) {
    // Both statics are set on the first input and kept for later ones, so the library starts once
    // per process.
    static docx::SaxLibrary library;
    static const bool started = !qv::isError(library.initialize());
    check(started, "the SAX parser library does not start");
    const std::string path = writeScratch("input.docx", data, size);
    std::string text;
    docx::Convertor convertor;
    // A refused input is a normal outcome; the error is cleared so that it does not reach the next
    // input.
    if (qv::isError(convertor.convert(primitive::LocalPathFactory::create(path), text)))
        qv::resetError();
    return 0;
}

} // namespace fuzz
