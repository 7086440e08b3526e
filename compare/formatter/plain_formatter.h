#ifndef DOVETEL_COMPARE_FORMATTER_PLAIN_FORMATTER_H
#define DOVETEL_COMPARE_FORMATTER_PLAIN_FORMATTER_H

// The text report: one line per paragraph. The first line of a group of
// unchanged lines starts with "S:", of deleted lines with "<:", of inserted
// lines with ">:"; every line of a changed paragraph starts with "C:" and
// holds its pieces, each marked "=", "-" or "+". Nothing is escaped.

#include "compare/formatter/i_formatter.h"

#include <string>

namespace comp {

class PlainFormatter : public IFormatter {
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
    void serializeBeginParagraph(const std::string& prefix);
    void serializeParagraph(const Text& text, const char* prefix);
    void serialize(const Text& text, const char* mark);

    std::string out_;
    std::string openClass_; // prefix of the last paragraph written
    bool rowOpen_ = false;  // a changed paragraph's line is open
};

} // namespace comp

#endif
