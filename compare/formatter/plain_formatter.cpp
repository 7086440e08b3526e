/*
 * Builds the plain text report in one growing string. Paragraphs and pieces both pass through
 * serializeBeginParagraph, which compares the prefix with openClass_ and writes it just when the
 * group changes, while rowOpen_ tells whether a piece continues the current line. Pieces have to
 * be closed with finishParagraph before a whole paragraph follows or the text is appended
 * elsewhere, since paragraphs do not look at rowOpen_.
 */
#include "compare/formatter/plain_formatter.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/make_shared.hpp>

#include <vector>

namespace comp {

namespace {
const char* const theChangePrefix = "C:";
// Held after a changed paragraph began, so that the next one writes its prefix.
const char* const theDummyClass = "dummy class name";
} // namespace

IFormatterSPtr PlainFormatter::clone() const { return boost::make_shared<PlainFormatter>(); }

// Takes over just the text, not the other writer's openClass_ or rowOpen_. Call finishSection here
// first, or a next paragraph of the group open before the append gets no prefix.
IFormatter& PlainFormatter::operator<<(const IFormatterSPtr& other) {
    out_ += other->str();
    return *this;
}

IFormatter& PlainFormatter::operator<<(const ContextParagraph& paragraph) {
    serializeParagraph(paragraph, "S:");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const SameParagraph& paragraph) {
    serializeParagraph(paragraph, "S:");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const InsertParagraph& paragraph) {
    serializeParagraph(paragraph, ">:");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const DeleteParagraph& paragraph) {
    serializeParagraph(paragraph, "<:");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const SameText& text) {
    serialize(text, "=");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const LastSameText& text) {
    serialize(text, "=");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const InsertText& text) {
    serialize(text, "+");
    return *this;
}

IFormatter& PlainFormatter::operator<<(const DeleteText& text) {
    serialize(text, "-");
    return *this;
}

void PlainFormatter::finishSection() { openClass_.clear(); }

void PlainFormatter::finishParagraph() {
    if (rowOpen_) {
        out_ += '\n';
        rowOpen_ = false;
    }
}

void PlainFormatter::serializeBeginParagraph(const std::string& prefix) {
    if (prefix == openClass_)
        return;
    openClass_ = prefix == theChangePrefix ? theDummyClass : prefix;
    out_ += prefix;
}

void PlainFormatter::serializeParagraph(const Text& text, const char* prefix) {
    serializeBeginParagraph(prefix);
    out_ += text;
    out_ += '\n';
}

// With the mark "-", the lines "b" and "cd" come out as "-b" and, on a line of its own, "C:-cd".
// An empty part still gets its mark, so a text ending in a line feed leaves "C:-" open for the
// next piece.
void PlainFormatter::serialize(const Text& text, const char* mark) {
    if (!rowOpen_) {
        serializeBeginParagraph(theChangePrefix);
        rowOpen_ = true;
    }
    std::vector<std::string> parts;
    boost::algorithm::split(parts, text, is_new_line);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out_ += '\n';
            serializeBeginParagraph(theChangePrefix);
        }
        out_ += mark;
        out_ += parts[i];
    }
}

} // namespace comp
