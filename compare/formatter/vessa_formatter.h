#ifndef DOVETEL_COMPARE_FORMATTER_VESSA_FORMATTER_H
#define DOVETEL_COMPARE_FORMATTER_VESSA_FORMATTER_H

// The HTML report: div elements of one class each, holding a one-column
// table with one row per paragraph; the pieces of a changed paragraph are
// spans of the classes "same", "delete" and "insert".

#include "compare/formatter/i_formatter.h"

#include <string>

namespace comp {

// The text with & < > " ' replaced by their entities.
std::string escape(const std::string& text);

// True for a marker line of the rendering: 80 bytes with 20 '=' at each end.
bool checkSystemLine(const std::string& text);

class VessaFormatter : public IFormatter {
public:
    IFormatterSPtr clone() const override;

    IFormatter& operator<<(const IFormatterSPtr& other) override;
    IFormatter& operator<<(const ContextParagraph& paragraph) override;
    IFormatter& operator<<(const SameParagraph& paragraph) override;
    IFormatter& operator<<(const InsertParagraph& paragraph) override;
    IFormatter& operator<<(const DeleteParagraph& paragraph) override;
    IFormatter& operator<<(const SameText& text) override;
    IFormatter& operator<<(const LastSameText& text) override;
    IFormatter& operator<<(const InsertText& text) override;
    IFormatter& operator<<(const DeleteText& text) override;

    void finishSection() override;
    void finishParagraph() override;

    std::string str() const override { return out_; }

private:
    void serializeBeginParagraph(const std::string& divClass);
    void serializeParagraph(const Text& text, const char* divClass, const char* textClass);
    void serializeParagraphText(const std::string& text, const char* textClass);
    void serializeSpan(const std::string& text, const char* textClass);
    void serialize(const Text& text, const char* textClass);

    std::string out_;
    std::string openClass_; // class of the open div; empty when none is open
    bool rowOpen_ = false;  // a changed paragraph's row is open
};

} // namespace comp

#endif
