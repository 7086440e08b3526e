#ifndef DOVETEL_OPEN_XML_OBJECT_CONTENT_TYPE_H
#define DOVETEL_OPEN_XML_OBJECT_CONTENT_TYPE_H

// The content type of a package part, a MIME-type text such as
// "application/vnd.openxmlformats-package.relationships+xml".

#include "open_xml/object/text_value.h"

namespace ooxml {

class ContentType;
typedef boost::shared_ptr<ContentType> ContentTypeSPtr;

class ContentType : public TextValue {
public:
    typedef TextValueBuilder<ContentType> Builder;
    typedef TextValueHasher hasher;

    using TextValue::isEqual;
    // A null other is never equal.
    bool isEqual(const ContentTypeSPtr& other) const { return other && isEqual(*other); }
};

class ContentTypeFactory {
public:
    // A new content type holding the text unchanged.
    static ContentTypeSPtr create(const std::string& text) { return ContentType::Builder().set_value(text).finalize(); }
};

} // namespace ooxml

#endif
