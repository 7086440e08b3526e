#ifndef DOVETEL_OPEN_XML_OBJECT_LOG_TEXT_H
#define DOVETEL_OPEN_XML_OBJECT_LOG_TEXT_H

#include <string>

namespace ooxml {

// Text from an input, fit for one log line: control characters and DEL
// become "\xNN", a backslash becomes "\\"; other bytes stay.
std::string logText(const std::string& text);

} // namespace ooxml

#endif
