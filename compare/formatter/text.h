#ifndef DOVETEL_COMPARE_OBJECT_TEXT_H
#define DOVETEL_COMPARE_OBJECT_TEXT_H

// The values a comparison hands to a report writer: whole lines of the
// rendering (paragraphs) and pieces of a changed run (texts), in UTF-8.

#include <string>
#include <utility>

namespace comp {

class Text : public std::string {
public:
    Text() = default;
    explicit Text(const char* text) : std::string(text) {}
    explicit Text(std::string text) : std::string(std::move(text)) {}
};

// One line of the rendering.
class Paragraph : public Text {
public:
    using Text::Text;
};

// An unchanged line away from changes.
class SameParagraph : public Paragraph {
public:
    using Paragraph::Paragraph;
};

// An unchanged line next to a change.
class ContextParagraph : public Paragraph {
public:
    using Paragraph::Paragraph;
};

// A line only in the second input.
class InsertParagraph : public Paragraph {
public:
    using Paragraph::Paragraph;
};

// A line only in the first input.
class DeleteParagraph : public Paragraph {
public:
    using Paragraph::Paragraph;
};

// Pieces of a changed run; they may hold line feeds.
class SameText : public Text {
public:
    using Text::Text;
};

// The unchanged text that ends a changed run.
class LastSameText : public Text {
public:
    using Text::Text;
};

class InsertText : public Text {
public:
    using Text::Text;
};

class DeleteText : public Text {
public:
    using Text::Text;
};

} // namespace comp

#endif
