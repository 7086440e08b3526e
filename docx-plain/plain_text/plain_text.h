#ifndef DOVETEL_DOCX_PLAIN_PLAIN_TEXT_H
#define DOVETEL_DOCX_PLAIN_PLAIN_TEXT_H

// The plain-text rendering of word-processing packages as the compare mode
// reaches it. The renderer needs the SAX parser library, which brings a
// chain of network libraries with it; so the program does not link it but
// loads it when it compares, from a module beside the program. A program
// that links the renderer (a test) uses it as it is.

#include "core/error/object/error.h"
#include "core/primitive/system/local_path.h"

#include <string>

namespace docx {

struct PlainTextRenderer {
    // Starts and stops the parser library (see SaxLibrary).
    qv::ECode (*startLibrary)();
    void (*stopLibrary)();
    // Renders the package at path (see Convertor::convert).
    qv::ECode (*convert)(const primitive::LocalPathSPtr& path, std::string& text);
};

// The renderer linked in or loaded; null before.
extern const PlainTextRenderer* gPlainTextRenderer;

// The renderer; the module "libdovetel-plain-text.so" in the folder of the
// program is loaded when none is there yet. qv::inaccessible, with the
// loader's message, when it cannot be loaded or sets no renderer.
[[nodiscard]] qv::ECode plainTextRenderer(const PlainTextRenderer*& renderer);

} // namespace docx

#endif
