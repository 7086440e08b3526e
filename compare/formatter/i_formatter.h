#ifndef DOVETEL_COMPARE_FORMATTER_I_FORMATTER_H
#define DOVETEL_COMPARE_FORMATTER_I_FORMATTER_H

// A difference-report writer. The comparer hands it paragraphs for
// unchanged, context and whole changed lines, and, for a changed run
// compared character by character, the pieces on a fresh writer made by
// clone, which it then appends with operator<<.

#include "compare/formatter/text.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace comp {

class IFormatter;
typedef boost::shared_ptr<IFormatter> IFormatterSPtr;

class IFormatter {
public:
    virtual ~IFormatter() = default;

    // A new, empty writer of the same kind.
    virtual IFormatterSPtr clone() const = 0;

    // Appends another writer's report unchanged.
    virtual IFormatter& operator<<(const IFormatterSPtr& other) = 0;

    virtual IFormatter& operator<<(const ContextParagraph& paragraph) = 0;
    virtual IFormatter& operator<<(const SameParagraph& paragraph) = 0;
    virtual IFormatter& operator<<(const InsertParagraph& paragraph) = 0;
    virtual IFormatter& operator<<(const DeleteParagraph& paragraph) = 0;
    virtual IFormatter& operator<<(const SameText& text) = 0;
    virtual IFormatter& operator<<(const LastSameText& text) = 0;
    virtual IFormatter& operator<<(const InsertText& text) = 0;
    virtual IFormatter& operator<<(const DeleteText& text) = 0;

    // Closes the open group of paragraphs.
    virtual void finishSection() = 0;
    // Ends the open line of a changed paragraph.
    virtual void finishParagraph() = 0;

    // The report so far.
    virtual std::string str() const = 0;
};

// True for a line feed, the separator of the lines inside a piece.
inline bool is_new_line(char c) { return c == '\n'; }

} // namespace comp

#endif
