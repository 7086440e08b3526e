#include "orvek/text/text_paragraph_style-partial.h"

#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_style.h"

#include <cassert>

namespace orvek {

TextParagraphStylePartial::TextParagraphStylePartial() = default;
TextParagraphStylePartial::TextParagraphStylePartial(const TextParagraphStylePartial&) = default;
TextParagraphStylePartial::~TextParagraphStylePartial() = default;

TextParagraphStylePartial::Builder::Builder() : object_(new TextParagraphStyle()) {}

TextParagraphStylePartial::Builder::~Builder() { delete object_; }

TextParagraphStylePartial::Builder& TextParagraphStylePartial::Builder::set_start(const TextPosition& value) {
    TextParagraphStylePartial* fields = object_;
    fields->start_ = value;
    fields->hasBits_ |= bitmask_start;
    return *this;
}

TextParagraphStylePartial::Builder& TextParagraphStylePartial::Builder::clear_start() {
    TextParagraphStylePartial* fields = object_;
    fields->start_ = TextPosition();
    fields->hasBits_ &= ~bitmask_start;
    return *this;
}

TextParagraphStylePartial::Builder& TextParagraphStylePartial::Builder::set_end(const TextPosition& value) {
    TextParagraphStylePartial* fields = object_;
    fields->end_ = value;
    fields->hasBits_ |= bitmask_end;
    return *this;
}

TextParagraphStylePartial::Builder& TextParagraphStylePartial::Builder::clear_end() {
    TextParagraphStylePartial* fields = object_;
    fields->end_ = TextPosition();
    fields->hasBits_ &= ~bitmask_end;
    return *this;
}

TextParagraphStylePartial::Builder& TextParagraphStylePartial::Builder::set_style(const TextStyleSPtr& value) {
    TextParagraphStylePartial* fields = object_;
    fields->style_ = value;
    fields->hasBits_ |= bitmask_style;
    return *this;
}

TextParagraphStylePartial::Builder& TextParagraphStylePartial::Builder::clear_style() {
    TextParagraphStylePartial* fields = object_;
    fields->style_.reset();
    fields->hasBits_ &= ~bitmask_style;
    return *this;
}

const TextParagraphStyle& TextParagraphStylePartial::Builder::build() const {
    assert(object_ && "the builder has handed its range style out");
    return *object_;
}

TextParagraphStyleSPtr TextParagraphStylePartial::Builder::finalize() {
    assert(object_ && "a builder builds one range style");
    TextParagraphStyleSPtr handedOut(object_);
    object_ = nullptr;
    return handedOut;
}

} // namespace orvek
