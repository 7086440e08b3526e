#ifndef DOVETEL_DOCX_PART_TEXT_FIELDS_H
#define DOVETEL_DOCX_PART_TEXT_FIELDS_H

// Private to the paragraph text conversion: reading a complex field from
// its begin run and writing the runs of a rebuilt field.

#include "core/error/object/error.h"
#include "core/xml/xml_element.h"

#include <string>
#include <vector>

namespace docx {
namespace textfields {

extern const char* const begin;
extern const char* const separate;
extern const char* const end;

// A w:r (of the namespace w) whose first w:fldChar has that w:fldCharType.
bool isFieldCharRun(const xmlNs* w, const xmlNode* node, const char* type);

// The field that starts at the begin run: its separate run (null when it
// has none) and end run, found in document order with nested fields
// skipped; whether the begin run lies in a w:ins or w:del; its first
// instruction element with text (or null) and its type, the first word of
// that instruction. qv::unexpected for a run that begins no field, a field
// without end, or delimiters that share no container.
struct Field {
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
    bool tracked = false;
    xmlNode* instrText = nullptr;
    std::string type;
};
[[nodiscard]] qv::ECode readField(xmlNode* begin, Field& field);

// Appends a delimiter run of the type to parent and lists it.
[[nodiscard]] qv::ECode appendFieldChar(xmlNode* parent, const char* type, std::vector<xmlNode*>& runs);
// Appends a run holding a copy of the instruction element.
[[nodiscard]] qv::ECode appendFieldInstrText(xmlNode* parent, const xml::XmlElementSPtr& instrText, xmlNode*& run);

} // namespace textfields
} // namespace docx

#endif
