#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_STYLE_PARTIAL_H

// Generated layer of range styles: a style over the bytes [start, end) of a
// paragraph's text. A plain shared value, not a merge object.

#include "orvek/text/text_position.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace orvek {

class TextStyle;
class TextParagraphStyle;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;
typedef boost::shared_ptr<TextParagraphStyle> TextParagraphStyleSPtr;

class TextParagraphStylePartial {
public:
    class Builder;

    static const std::uint32_t bitmask_start = 0x1u;
    static const std::uint32_t bitmask_end = 0x2u;
    static const std::uint32_t bitmask_style = 0x4u;

    // First byte the style applies to.
    const TextPosition& start() const { return start_; }
    bool exist_start() const { return (hasBits_ & bitmask_start) != 0; }
    // One past the last byte.
    const TextPosition& end() const { return end_; }
    bool exist_end() const { return (hasBits_ & bitmask_end) != 0; }
    const TextStyleSPtr& style() const { return style_; }
    bool exist_style() const { return (hasBits_ & bitmask_style) != 0; }

protected:
    TextParagraphStylePartial();
    TextParagraphStylePartial(const TextParagraphStylePartial&);
    TextParagraphStylePartial& operator=(const TextParagraphStylePartial&) = delete;
    ~TextParagraphStylePartial();

private:
    std::uint32_t hasBits_ = 0;
    TextPosition start_;
    TextPosition end_;
    TextStyleSPtr style_;
};

class TextParagraphStylePartial::Builder {
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_start(const TextPosition& value);
    Builder& clear_start();
    Builder& set_end(const TextPosition& value);
    Builder& clear_end();
    Builder& set_style(const TextStyleSPtr& value);
    Builder& clear_style();

    // The range style under construction, still owned by the builder.
    const TextParagraphStyle& build() const;
    // Hands the range style out; the builder is empty afterwards.
    TextParagraphStyleSPtr finalize();

private:
    TextParagraphStyle* object_;
};

} // namespace orvek

#endif
