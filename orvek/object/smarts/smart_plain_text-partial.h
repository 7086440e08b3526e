#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_PLAIN_TEXT_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_PLAIN_TEXT_PARTIAL_H

// Field layer of smart plain texts: the rule, the text, the delimiter that
// joins two texts and a parameter that some rules use.

#include "orvek/object/object.h"

#include <string>

namespace orvek {

class SmartPlainText;
typedef boost::shared_ptr<SmartPlainText> SmartPlainTextSPtr;

#define ORVEK_SMART_PLAIN_TEXT_FIELDS(X)                  \
    X(FIELD, EType, type, )                               \
    X(FIELD, std::string, text, )                         \
    X(DEFAULTED, std::string, delimiter, " / ")           \
    /* Equal in all versions merged together. */         \
    X(FIELD, std::string, parameter, )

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

protected:
    SmartPlainTextPartial() = default;
    SmartPlainTextPartial(const SmartPlainTextPartial&) = default;

    ORVEK_FIELDS(ORVEK_SMART_PLAIN_TEXT_FIELDS)
};

class SmartPlainTextPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartPlainText, SmartPlainTextSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SmartPlainTextPartial, ORVEK_SMART_PLAIN_TEXT_FIELDS)
};

} // namespace orvek

#endif
