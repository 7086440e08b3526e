#include "orvek/text/text_paragraph-partial.h"

#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_style.h"

#include <cassert>

namespace orvek {

TextParagraphPartial::TextParagraphPartial() = default;
TextParagraphPartial::TextParagraphPartial(const TextParagraphPartial&) = default;
TextParagraphPartial::~TextParagraphPartial() = default;

TextParagraphPartial::Builder::Builder() : object_(new TextParagraph()) {}

TextParagraphPartial::Builder::~Builder() { delete object_; }

TextParagraphPartial::Builder& TextParagraphPartial::Builder::set_text(const std::string& value) {
    *mutable_text() = value;
    return *this;
}

std::string* TextParagraphPartial::Builder::mutable_text() {
    TextParagraphPartial* fields = object_;
    fields->hasBits_ |= bitmask_text;
    return &fields->text_;
}

TextParagraphPartial::Builder& TextParagraphPartial::Builder::clear_text() {
    TextParagraphPartial* fields = object_;
    fields->text_.clear();
    fields->hasBits_ &= ~bitmask_text;
    return *this;
}

TextParagraphPartial::Builder& TextParagraphPartial::Builder::set_locale(const i18n::UnderscoreLocale& value) {
    *mutable_locale() = value;
    return *this;
}

i18n::UnderscoreLocale* TextParagraphPartial::Builder::mutable_locale() {
    TextParagraphPartial* fields = object_;
    fields->hasBits_ |= bitmask_locale;
    return &fields->locale_;
}

TextParagraphPartial::Builder& TextParagraphPartial::Builder::clear_locale() {
    TextParagraphPartial* fields = object_;
    fields->locale_ = i18n::UnderscoreLocale();
    fields->hasBits_ &= ~bitmask_locale;
    return *this;
}

TextParagraphPartial::Builder&
TextParagraphPartial::Builder::set_styles(const std::vector<TextParagraphStyleSPtr>& value) {
    *mutable_styles() = value;
    return *this;
}

std::vector<TextParagraphStyleSPtr>* TextParagraphPartial::Builder::mutable_styles() {
    TextParagraphPartial* fields = object_;
    fields->hasBits_ |= bitmask_styles;
    return &fields->styles_;
}

TextParagraphPartial::Builder& TextParagraphPartial::Builder::erase_styles() {
    TextParagraphPartial* fields = object_;
    fields->styles_.clear();
    fields->hasBits_ &= ~bitmask_styles;
    return *this;
}

TextParagraphPartial::Builder& TextParagraphPartial::Builder::set_markStyles(const std::vector<TextStyleSPtr>& value) {
    *mutable_markStyles() = value;
    return *this;
}

std::vector<TextStyleSPtr>* TextParagraphPartial::Builder::mutable_markStyles() {
    TextParagraphPartial* fields = object_;
    fields->hasBits_ |= bitmask_markStyles;
    return &fields->markStyles_;
}

TextParagraphPartial::Builder& TextParagraphPartial::Builder::erase_markStyles() {
    TextParagraphPartial* fields = object_;
    fields->markStyles_.clear();
    fields->hasBits_ &= ~bitmask_markStyles;
    return *this;
}

const TextParagraph& TextParagraphPartial::Builder::build() const {
    assert(object_ && "the builder has handed its paragraph out");
    return *object_;
}

TextParagraphSPtr TextParagraphPartial::Builder::finalize() {
    assert(object_ && "a builder builds one paragraph");
    TextParagraphSPtr handedOut(object_);
    object_ = nullptr;
    return handedOut;
}

} // namespace orvek
