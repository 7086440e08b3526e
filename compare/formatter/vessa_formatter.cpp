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
    return text.size() == 80 && text.compare(0, 20, edge) == 0 && text.compare(60, 20, edge) == 0;
}

IFormatterSPtr VessaFormatter::clone() const { return boost::make_shared<VessaFormatter>(); }

IFormatter& VessaFormatter::operator<<(const IFormatterSPtr& other) {
    mOut += other->str();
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
    if (!mRowOpen)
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
    if (!mOpenClass.empty()) {
        mOut += theDivEnd;
        mOpenClass.clear();
    }
}

void VessaFormatter::finishParagraph() {
    if (mRowOpen) {
        mOut += theRowEnd;
        mRowOpen = false;
    }
}

void VessaFormatter::serializeBeginParagraph(const std::string& divClass) {
    if (divClass != mOpenClass) {
        if (!mOpenClass.empty())
            mOut += theDivEnd;
        mOpenClass = divClass == theChangeClass ? theNoClass : divClass;
        mOut += "<div class=\"" + divClass + "\">\n  <table>\n    <tbody>\n";
    }
    mOut += theRowStart;
}

void VessaFormatter::serializeParagraph(const Text& text, const char* divClass, const char* textClass) {
    serializeBeginParagraph(divClass);
    serializeParagraphText(text, textClass);
    mOut += theRowEnd;
}

void VessaFormatter::serializeParagraphText(const std::string& text, const char* textClass) {
    if (text.empty())
        return;
    if (checkSystemLine(text))
        serializeSpan(text, ("system " + std::string(textClass)).c_str());
    else if (std::string(textClass) == "same")
        mOut += escape(text);
    else
        serializeSpan(text, textClass);
}

void VessaFormatter::serializeSpan(const std::string& text, const char* textClass) {
    mOut += "<span class=\"";
    mOut += textClass;
    mOut += "\">";
    mOut += escape(text);
    mOut += "</span>";
}

void VessaFormatter::serialize(const Text& text, const char* textClass) {
    if (!mRowOpen) {
        serializeBeginParagraph(theChangeClass);
        mRowOpen = true;
    }
    std::vector<std::string> parts;
    boost::algorithm::split(parts, text, is_new_line);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i > 0) {
            finishParagraph();
            if (!part.empty()) {
                serializeBeginParagraph(theChangeClass);
                mRowOpen = true;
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
