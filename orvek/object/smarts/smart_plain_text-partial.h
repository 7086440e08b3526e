#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_PLAIN_TEXT_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_PLAIN_TEXT_PARTIAL_H

// Generated layer of smart plain texts: the rule, the text, the delimiter that
// joins two texts and a parameter that some rules use.

#include "orvek/object/object.h"

#include <string>

namespace orvek {

class SmartPlainText;
typedef boost::shared_ptr<SmartPlainText> SmartPlainTextSPtr;

class SmartPlainTextPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(SmartPlainText, SmartPlainTextSPtr)

public:
    // The merge rule; 0 names none and fails every merge.
    class EType {
        ORVEK_ENUM_VALUE(EType)
    public:
        // Both legs' texts, joined when they differ.
        static constexpr EType description() { return EType(2); }
        // The base's text.
        static constexpr EType legacy() { return EType(3); }
        // The leg that changed the text wins.
        static constexpr EType recent() { return EType(4); }
        // The base's parameter, whatever the texts.
        static constexpr EType substitute() { return EType(5); }
        // A leg that moved away from the parameter wins.
        static constexpr EType principal() { return EType(6); }
    };

    class Builder;

    static const std::uint32_t bitmask_type = 0x1u;
    static const std::uint32_t bitmask_text = 0x2u;
    static const std::uint32_t bitmask_delimiter = 0x4u;
    static const std::uint32_t bitmask_parameter = 0x8u;

    const EType& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }
    const std::string& text() const { return text_; }
    bool exist_text() const { return (hasBits_ & bitmask_text) != 0; }
    const std::string& delimiter() const { return delimiter_; }
    bool exist_delimiter() const { return (hasBits_ & bitmask_delimiter) != 0; }
    static std::string default_delimiter() { return " / "; }
    // Equal in all versions merged together.
    const std::string& parameter() const { return parameter_; }
    bool exist_parameter() const { return (hasBits_ & bitmask_parameter) != 0; }

protected:
    SmartPlainTextPartial() = default;
    SmartPlainTextPartial(const SmartPlainTextPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EType type_;
    std::string text_;
    std::string delimiter_ = " / ";
    std::string parameter_;
};

class SmartPlainTextPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartPlainText, SmartPlainTextSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_type(const EType& value);
    Builder& clear_type();
    Builder& set_text(const std::string& value);
    Builder& clear_text();
    Builder& set_delimiter(const std::string& value);
    Builder& reset_delimiter();
    Builder& set_parameter(const std::string& value);
    Builder& clear_parameter();
};

} // namespace orvek

#endif
