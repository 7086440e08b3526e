#ifndef DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_PARAGRAPH_PARTIAL_H

// Generated layer of paragraphs: the UTF-8 text, its language, the range
// styles and the styles of the paragraph mark. A plain shared value, not a
// merge object; finalize sets up shared_from_this.

#include "core/i18n/locale_name.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvek {

class TextParagraph;
class TextParagraphStyle;
class TextStyle;
typedef boost::shared_ptr<TextParagraph> TextParagraphSPtr;
typedef boost::shared_ptr<TextParagraphStyle> TextParagraphStyleSPtr;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;

class TextParagraphPartial : public boost::enable_shared_from_this<TextParagraph> {
public:
    class Builder;

    static const std::uint32_t bitmask_text = 0x1u;
    static const std::uint32_t bitmask_locale = 0x2u;
    static const std::uint32_t bitmask_styles = 0x4u;
    static const std::uint32_t bitmask_markStyles = 0x8u;

    // UTF-8.
    const std::string& text() const { return text_; }
    bool exist_text() const { return (hasBits_ & bitmask_text) != 0; }
    const i18n::UnderscoreLocale& locale() const { return locale_; }
    bool valid_locale() const { return (hasBits_ & bitmask_locale) != 0; }
    // Over byte ranges of the text.
    const std::vector<TextParagraphStyleSPtr>& styles() const { return styles_; }
    bool exist_styles() const { return (hasBits_ & bitmask_styles) != 0; }
    // Of the paragraph mark: they apply to the paragraph as a whole.
    const std::vector<TextStyleSPtr>& markStyles() const { return markStyles_; }
    bool exist_markStyles() const { return (hasBits_ & bitmask_markStyles) != 0; }

protected:
    TextParagraphPartial();
    TextParagraphPartial(const TextParagraphPartial&);
    TextParagraphPartial& operator=(const TextParagraphPartial&) = delete;
    ~TextParagraphPartial();

private:
    std::uint32_t hasBits_ = 0;
    std::string text_;
    i18n::UnderscoreLocale locale_;
    std::vector<TextParagraphStyleSPtr> styles_;
    std::vector<TextStyleSPtr> markStyles_;
};

class TextParagraphPartial::Builder {
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_text(const std::string& value);
    std::string* mutable_text();
    Builder& clear_text();
    Builder& set_locale(const i18n::UnderscoreLocale& value);
    i18n::UnderscoreLocale* mutable_locale();
    Builder& clear_locale();
    Builder& set_styles(const std::vector<TextParagraphStyleSPtr>& value);
    std::vector<TextParagraphStyleSPtr>* mutable_styles();
    Builder& erase_styles();
    Builder& set_markStyles(const std::vector<TextStyleSPtr>& value);
    std::vector<TextStyleSPtr>* mutable_markStyles();
    Builder& erase_markStyles();

    // The paragraph under construction, still owned by the builder.
    const TextParagraph& build() const;
    // Hands the paragraph out; the builder is empty afterwards.
    TextParagraphSPtr finalize();

private:
    TextParagraph* object_;
};

} // namespace orvek

#endif
