/*
 * Merges the math properties as a dictionary of child elements, with special rules for two of
 * them. explain() builds the dictionary; when a child is in conflict, onExplainObject() replaces
 * it by a text whose type decides the outcome. After the merge onPackObject() picks the way back
 * by descriptor: packText() turns such a text into an element again, and packDictionary() gathers
 * the children in one sorted m:mathPr. The descriptors carry the state between these steps, so
 * each role must keep its own.
 */
#include "docx/setting/mathpr_setting.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "docx/setting/ordered_children.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/smarts/smart_plain_text.h"
#include "orvek/xml/xml_element_transformer.h"

#include <libxml/tree.h>

#include <iterator>

namespace docx {

// The index is the sort rank used by packDictionary(): mathFont has 0, smallFrac 3 and defJc 7. A
// property not listed here is kept and written after naryLim.
const char* const mathProperties[] = {
    "mathFont", "brkBin",  "brkBinSub", "smallFrac", "dispDef",    "lMargin",    "rMargin", "defJc",
    "preSp",    "postSp",  "interSp",   "intraSp",   "wrapIndent", "wrapRight",  "intLim",  "naryLim",
};
const std::size_t mathProperties_size = std::size(mathProperties);

const xml::NamespaceName MathPrSetting::xns::m{"m"};
const xml::ElementName MathPrSetting::xelem::mathPr{"mathPr"};
const xml::ElementName MathPrSetting::xelem::mathFont{"mathFont"};
const xml::ElementName MathPrSetting::xelem::smallFrac{"smallFrac"};
const xml::AttributeName MathPrSetting::xattr::val{"val"};
const std::string MathPrSetting::defaultFontName{"Cambria Math"};

MathPrSetting::MathPrSetting(const ooxml::PartBaseSPtr& part)
    : SettingObserver(part), dictionary_(descriptor("mathPr dictionary")), element_(descriptor("mathPr element")),
      elementFontName_(descriptor("mathPr element font Name")),
      elementSmallFrac_(descriptor("mathPr element small Frac")) {}

// All children share the descriptor element_, whatever their name, so onExplainObject() has to
// look at the node itself to tell one property from another.
qv::ECode MathPrSetting::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    const xml::XmlElementSPtr element = blob ? blob->xmlElement() : xml::XmlElementSPtr();
    if (!element || !element->doc() || !element->node())
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(ooxml::explainChildrenByName(part()->source(), element->doc(), element->node(), dictionary_, element_, {},
                                        {}, result));
    return qv::ok;
}

qv::ECode MathPrSetting::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    // These two descriptors are given only to the texts made further down, so such an object has
    // been explained once already. No further rule exists for it, and it stays a conflict.
    if (ooxml::hasDescriptor(object, {&elementFontName_, &elementSmallFrac_}))
        return QV_FAIL(qv::unable, nullptr);
    if (!descriptor || descriptor != element_)
        return qv::notInterested;
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    // A missing m:val and an empty one give the same empty text. The difference is lost here, and
    // packText() decides by its keepEmpty argument which form is written back.
    const xmlChar* value = xml::XmlElement::getAttributeValue(node, xns::m, xattr::val);
    orvek::SmartPlainTextPartial::Builder text;
    text.set_source(part()->source()).set_text(value ? reinterpret_cast<const char*>(value) : "");
    if (xml::XmlElement::isElement(node, xns::m, xelem::mathFont)) {
        // Whatever the versions name, the merge gives the parameter.
        text.set_descriptor(elementFontName_)
            .set_type(orvek::SmartPlainTextPartial::EType::substitute())
            .set_parameter(defaultFontName);
    } else if (xml::XmlElement::isElement(node, xns::m, xelem::smallFrac)) {
        // Unlike the font, no parameter is set: the result comes from the versions' own texts, so
        // it may be empty when m:val was absent.
        text.set_descriptor(elementSmallFrac_).set_type(orvek::SmartPlainTextPartial::EType::recent());
    } else {
        // Any other property changed apart by both legs stays a conflict.
        return QV_FAIL(qv::unable, nullptr);
    }
    result = text.finalize();
    return qv::ok;
}

qv::ECode MathPrSetting::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return qv::notInterested;
    if (descriptor == dictionary_) {
        QV_TRY(packDictionary(merged, result));
        return qv::ok;
    }
    // The two texts have descriptors of their own because the text no longer tells which element
    // it came from; the descriptor alone selects the name to rebuild.
    if (descriptor == elementFontName_) {
        QV_TRY(packText(merged, xelem::mathFont, true, result));
        return qv::ok;
    }
    if (descriptor == elementSmallFrac_) {
        QV_TRY(packText(merged, xelem::smallFrac, false, result));
        return qv::ok;
    }
    if (descriptor == element_) {
        result = merged;
        return qv::ok;
    }
    return qv::notInterested;
}

// Builds the element in a new document and sorts only once all members are in it, since the order
// in which a dictionary yields them need not be the schema's.
qv::ECode MathPrSetting::packDictionary(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(merged);
    if (!dictionary)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlElementSPtr element;
    QV_TRY(newElement(xns::m, xelem::mathPr, element));
    orvek::XmlDocKeepAlive keepAlive;
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, element->node(), keepAlive));
    QV_TRY(sortChildrenByTable(element->node(), mathProperties, mathProperties_size));
    orvek::XmlBlob::Builder builder;
    builder.set_xmlElement(element);
    QV_TRY(builder.finalize(result));
    return qv::ok;
}

// Undoes the step from element to text in onExplainObject(). For smallFrac, an empty text gives an
// element without attributes and the text "0" gives one with m:val "0"; for mathFont the attribute
// is written in both cases.
qv::ECode MathPrSetting::packText(const orvek::ObjectSPtr& merged, const xml::ElementName& name, bool keepEmpty,
                                  orvek::ObjectSPtr& result) {
    const orvek::SmartPlainTextSPtr text = ooxml::viewAs<orvek::SmartPlainTextPartial>(merged);
    if (!text)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlElementSPtr element;
    QV_TRY(newElement(xns::m, name, element));
    // The attribute reuses the namespace that newElement() declared on this very node. A
    // declaration from the output tree would leave the element pointing into another document.
    if (keepEmpty || !text->text().empty())
        QV_TRY(xml::XmlElement::newAttribute(element->node(), element->node()->ns, xattr::val,
                                             reinterpret_cast<const xml::AttributeValueChar*>(text->text().c_str())));
    orvek::XmlBlob::Builder builder;
    // With the descriptor element_ the rebuilt property looks like any untouched child, and
    // onPackObject() passes it through if it comes by again.
    builder.set_source(part()->source()).set_descriptor(element_).set_xmlElement(element);
    QV_TRY(builder.finalize(result));
    return qv::ok;
}

} // namespace docx
