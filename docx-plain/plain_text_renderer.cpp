// Sets the renderer of docx-plain/plain_text/plain_text.h to this folder's convertor, when
// the program links it or loads it as a module.

#include "core/error/qverror.h"
#include "docx-plain/convertor.h"
#include "docx-plain/plain_text/plain_text.h"
#include "docx-plain/sax_library.h"

#include <memory>

namespace docx {

namespace {

std::unique_ptr<SaxLibrary> gLibrary;

qv::ECode startLibrary() {
    std::unique_ptr<SaxLibrary> library(new SaxLibrary);
    QV_TRY(library->initialize());
    gLibrary = std::move(library);
    return qv::ok;
}

void stopLibrary() { gLibrary.reset(); }

qv::ECode convert(const primitive::LocalPathSPtr& path, std::string& text) {
    Convertor convertor;
    QV_TRY(convertor.convert(path, text));
    return qv::ok;
}

const PlainTextRenderer theRenderer = {&startLibrary, &stopLibrary, &convert};

[[maybe_unused]] const bool gSet = (gPlainTextRenderer = &theRenderer, true);

} // namespace

} // namespace docx
