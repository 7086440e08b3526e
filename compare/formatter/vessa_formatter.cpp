/*
 * Builds the HTML report in one string, opening and closing nested elements as the kind of
 * paragraph changes. openClass_ decides whether a paragraph adds a row to the open table or starts
 * a new div, and rowOpen_ whether a piece joins the current row. Rows nest inside divs, so
 * finishParagraph has to run before finishSection, and both before a clone's text is appended
 * elsewhere. Text is escaped as it is written, so an appended report is not escaped again.
 */
#include "compare/formatter/vessa_formatter.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/make_shared.hpp>

#include <vector>

namespace comp {

namespace {

const char* const theChangeClass = "diff text change";
// Held as the open class after a changed paragraph began: it equals no real
// class, so the next changed paragraph opens a div of its own.
const char* const theNoClass = "dummy class name";

const char* const theDivEnd = "    </tbody>\n  </table>\n</div>\n\n";
const char* const theRowStart =
    "      <tr class=\"inline\" style=\"display: table-row;\">\n        <td class=\"line\">";
const char* const theRowEnd = "</td>\n      </tr>\n";

} // namespace

// Makes one pass over the input, so the ampersand of an entity just written is not escaped again.
// The bytes of multi-byte UTF-8 characters never equal these ASCII ones and pass through
// unchanged.
std::string escape(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&apos;";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

bool checkSystemLine(const std::string& text) {
    static const std::string edge(20, '=');
    // The size test has to come first, because compare throws std::out_of_range for a start past
    // the end. The 40 bytes in the middle are not looked at.
    return text.size() == 80 && text.compare(0, 20, edge) == 0 && text.compare(60, 20, edge) == 0;
}

IFormatterSPtr VessaFormatter::clone() const { return boost::make_shared<VessaFormatter>(); }

IFormatter& VessaFormatter::operator<<(const IFormatterSPtr& other) {
    out_ += other->str();
    return *this;
}

IFormatter& VessaFormatter::operator<<(const ContextParagraph& paragraph) {
    serializeParagraph(paragraph, "diff text same", "same");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const SameParagraph& paragraph) {
    serializeParagraph(paragraph, "diff text same", "same");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const InsertParagraph& paragraph) {
    serializeParagraph(paragraph, "diff text insert", "insert");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const DeleteParagraph& paragraph) {
    serializeParagraph(paragraph, "diff text delete", "delete");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const SameText& text) {
    serialize(text, "same");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const LastSameText& text) {
    // A piece before it that ended in a line feed closed the row.
    if (!rowOpen_)
        return *this << SameParagraph(static_cast<const std::string&>(text));
    serialize(text, "same");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const InsertText& text) {
    serialize(text, "insert");
    return *this;
}

IFormatter& VessaFormatter::operator<<(const DeleteText& text) {
    serialize(text, "delete");
    return *this;
}

void VessaFormatter::finishSection() {
    if (!openClass_.empty()) {
        out_ += theDivEnd;
        openClass_.clear();
    }
}

void VessaFormatter::finishParagraph() {
    if (rowOpen_) {
        out_ += theRowEnd;
        rowOpen_ = false;
    }
}

// Leaves a table cell open, which the caller closes with theRowEnd. A second insert row joins the
// div of the first, but a changed row stores theNoClass, so a row of any class after it finds a
// mismatch and opens a new div.
void VessaFormatter::serializeBeginParagraph(const std::string& divClass) {
    if (divClass != openClass_) {
        if (!openClass_.empty())
            out_ += theDivEnd;
        openClass_ = divClass == theChangeClass ? theNoClass : divClass;
        out_ += "<div class=\"" + divClass + "\">\n  <table>\n    <tbody>\n";
    }
    out_ += theRowStart;
}

void VessaFormatter::serializeParagraph(const Text& text, const char* divClass, const char* textClass) {
    serializeBeginParagraph(divClass);
    serializeParagraphText(text, textClass);
    out_ += theRowEnd;
}

// An unchanged line goes in without a span unless it is a marker line, which gets the classes
// "system same". An empty line leaves its cell empty.
void VessaFormatter::serializeParagraphText(const std::string& text, const char* textClass) {
    if (text.empty())
        return;
    if (checkSystemLine(text))
        serializeSpan(text, ("system " + std::string(textClass)).c_str());
    else if (std::string(textClass) == "same")
        out_ += escape(text);
    else
        serializeSpan(text, textClass);
}

void VessaFormatter::serializeSpan(const std::string& text, const char* textClass) {
    out_ += "<span class=\"";
    out_ += textClass;
    out_ += "\">";
    out_ += escape(text);
    out_ += "</span>";
}

// Of the lines "b" and "cd", the first ends the open row and the second gets a row in a div of its
// own. After a line feed a row is opened just when text follows it, so a piece ending in a line
// feed leaves rowOpen_ false and no empty row behind; the next piece then opens its row by the
// test at the top.
void VessaFormatter::serialize(const Text& text, const char* textClass) {
    if (!rowOpen_) {
        serializeBeginParagraph(theChangeClass);
        rowOpen_ = true;
    }
    std::vector<std::string> parts;
    boost::algorithm::split(parts, text, is_new_line);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i > 0) {
            finishParagraph();
            if (!part.empty()) {
                serializeBeginParagraph(theChangeClass);
                rowOpen_ = true;
            }
        }
        if (part.empty())
            continue;
        if (checkSystemLine(part))
            serializeSpan(part, ("system " + std::string(textClass)).c_str());
        else
            serializeSpan(part, textClass);
    }
}

} // namespace comp
