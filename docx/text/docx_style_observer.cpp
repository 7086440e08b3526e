/*
 * Breaks a conflicting run or paragraph style into separate properties that can be merged one by
 * one, and builds a single property element from them again afterwards. onExplainObject hands the
 * style to explainStyle, which gives a group of a property dictionary and the original style. Once
 * that group is merged, onPackObject sends it to packStyle, whose result carries the descriptor of
 * a plain merged style and so takes the packMergedStyle path on its next packing. There the final
 * element is produced with DocxTextStyle::makeMergedResult. Descriptors choose the branch at each
 * step, and new nodes are made in the output document under the part's pack lock.
 */
#include "docx/text/docx_style_observer.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/paragraph_part-mixin.h"
#include "docx/part/run_part-mixin.h"
#include "open_xml/part/handler_support.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"
#include "docx/text/docx_text_style.h"
#include "open_xml/part/part_base.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/smarts/smart_object.h"
#include "orvek/results/merged_text_style.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace docx {

namespace {

template <class T>
boost::shared_ptr<T> make(const char* text) {
    return boost::make_shared<T>(text);
}

// packStyle compares these by address and not by text, so a name tested there has to be one of
// these two pointers.
const char* const thePPr = "pPr";
const char* const theRPr = "rPr";

// A new, detached, owned element of that name in the part's output
// document and "w" namespace; the caller holds the part's pack lock.
qv::ECode newPropertyElement(ooxml::PartBase& part, const char* name, xml::XmlElementSPtr& out) {
    const xml::XmlDocSPtr doc = part.getPackXmlDoc();
    xmlNode* const root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return QV_FAIL(qv::null, "the part has no output root for new properties");
    // xmlNewChild needs a parent, so the element hangs under the root for a moment; the pack lock
    // keeps other packing threads from meeting it there.
    xmlNode* const element = xmlNewChild(root, part.getNamespace(xml::NamespaceName("w")),
                                         reinterpret_cast<const xmlChar*>(name), nullptr);
    if (!element)
        return QV_FAIL(qv::null, "the XML library made no property element");
    // Without this the element would stay in the output as a stray child of the root while the
    // owning wrapper also held it.
    xmlUnlinkNode(element);
    out = xml::XmlElementFactory::create(element, doc, xml::XmlObject::owned);
    return qv::ok;
}

} // namespace

const orvek::DescriptorPrefixSPtr DocxStyleObserver::desc::prefix = make<orvek::DescriptorPrefix>("docx");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::group = make<orvek::DescriptorType>("style group");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::originalStyle =
    make<orvek::DescriptorType>("original style");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::hyperlinkDocxStyle =
    make<orvek::DescriptorType>("style hyperlink");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::pPrDocxStyle = make<orvek::DescriptorType>("style pPr");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::rPrDocxStyle = make<orvek::DescriptorType>("style rPr");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::pPrDocxStyleDict =
    make<orvek::DescriptorType>("style pPr dictionary");
const orvek::DescriptorTypeSPtr DocxStyleObserver::desc::rPrDocxStyleDict =
    make<orvek::DescriptorType>("style rPr dictionary");

DocxStyleObserver::DocxStyleObserver(const ooxml::PartBaseSPtr& part, const DocxDocumentContextSPtr& context)
    : part_(part), context_(context) {
    // Each type is paired with the field that receives its descriptor; the methods below recognise
    // objects by these fields alone. The part is dereferenced here, so it must not be null,
    // although it is only held weakly afterwards.
    ooxml::partDescriptors(part->descriptorManager(), desc::prefix,
                           {{&desc::group, &group_},
                            {&desc::originalStyle, &originalStyle_},
                            {&desc::hyperlinkDocxStyle, &hyperlinkStyle_},
                            {&desc::pPrDocxStyle, &pPrStyle_},
                            {&desc::rPrDocxStyle, &rPrStyle_},
                            {&desc::pPrDocxStyleDict, &pPrDictionary_},
                            {&desc::rPrDocxStyleDict, &rPrDictionary_}},
                           part->path()->value());
}

std::vector<const void*> DocxStyleObserver::interestKeys() const {
    // A descriptor newly handled in onExplainObject or onPackObject belongs in this list too.
    // anyPropChild is the one entry not tied to this part's path.
    return orvek::descriptorKeys({&rPrStyle_, &pPrStyle_, &hyperlinkStyle_, &DocxTextStyle::desc::anyPropChild, &group_,
                                  &originalStyle_, &pPrDictionary_, &rPrDictionary_});
}

qv::ECode DocxStyleObserver::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    // Shared pointers compare by identity, which is enough because the three inputs of a merge get
    // the same descriptor for the same part path.
    if (descriptor && (descriptor == rPrStyle_ || descriptor == pPrStyle_)) {
        const ooxml::PartBaseSPtr part = part_.lock();
        if (!part)
            return QV_FAIL(qv::null, "the style observer's part is gone");
        out.reset();
        // The shared descriptors cannot tell the inputs apart, so the source does. When leg 1's
        // style reaches the base's observer, the descriptor matches but the source differs, and
        // out stays empty with qv::ok.
        if (object->source() == part->source())
            QV_TRY(explainStyle(object, out));
        return qv::ok;
    }
    // Ours, but not to be broken down further: a conflict on them stays one.
    if (ooxml::hasDescriptor(object, {&hyperlinkStyle_, &DocxTextStyle::desc::anyPropChild, &group_, &originalStyle_,
                                      &pPrDictionary_, &rPrDictionary_}))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// A w:rPr holding w:b and w:i becomes a dictionary with an entry for each of the two, followed in
// the group by the untouched style.
qv::ECode DocxStyleObserver::explainStyle(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const ooxml::PartBaseSPtr part = part_.lock();
    if (!part)
        return QV_FAIL(qv::null, "the style observer's part is gone");
    // The downcast does not check the type, so the test below catches only a null object.
    // onExplainObject has matched the descriptor beforehand; a direct caller has to make sure of
    // the kind itself.
    const DocxTextStyleSPtr style = DocxTextStyle::downcast(object);
    if (!style)
        return QV_FAIL(qv::null, nullptr);
    orvek::DictionaryPartial::Builder dictionary;
    dictionary.set_source(part->source())
        .set_descriptor(object->descriptor() == pPrStyle_ ? pPrDictionary_ : rPrDictionary_);
    const xml::XmlElementSPtr props = style->propsElement();
    // A style without properties gives an empty dictionary instead of a failure, so the group has
    // its two members either way.
    if (props && props->node()) {
        // The blob builder carries the source and descriptor for the entries. Since
        // onExplainObject refuses to split anyPropChild, a conflict within one property ends
        // there.
        orvek::XmlBlob::Builder blob;
        blob.set_source(part->source()).set_descriptor(DocxTextStyle::desc::anyPropChild);
        QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByElementName(props->doc(), props->node(),
                                                                                         {}, {}, blob, dictionary));
    }
    // The whole style travels beside its pieces because packStyle later reads the previous
    // properties from it.
    const orvek::SmartObjectSPtr original = orvek::SmartObjectFactory::create(
        part->source(), originalStyle_, orvek::SmartObjectPartial::EType::base(), object);
    orvek::Group::Builder group;
    group.set_source(part->source()).set_descriptor(group_);
    // The order is fixed: packStyle reads the dictionary from the first place and the original
    // style from the second.
    group.mutable_values()->push_back(dictionary.finalize());
    group.mutable_values()->push_back(original);
    out = group.finalize();
    return qv::ok;
}

qv::ECode DocxStyleObserver::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return qv::notInterested;
    // The object here is a MergedTextStyle although its descriptor is that of the plain style;
    // packStyle gives its result the same descriptor and wrapper.
    if (descriptor == rPrStyle_ || descriptor == pPrStyle_) {
        QV_TRY(packMergedStyle(merged, out));
        return qv::ok;
    }
    if (descriptor == hyperlinkStyle_) {
        out = merged; // written as it is when the paragraphs are rebuilt
        return qv::ok;
    }
    if (descriptor == group_) {
        QV_TRY(packStyle(merged, out));
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode DocxStyleObserver::packMergedStyle(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const ooxml::PartBaseSPtr part = part_.lock();
    if (!part)
        return QV_FAIL(qv::null, "the style observer's part is gone");
    if (!context_)
        return QV_FAIL(qv::null, "the style observer has no document context");
    const orvek::MergedTextStyleSPtr result = orvek::MergedTextStyle::downcast(merged);
    const DocxTextStyleSPtr style = DocxTextStyle::downcast(result ? result->style() : orvek::ObjectSPtr());
    if (!style)
        return QV_FAIL(qv::null, nullptr);
    // No metadata for the source all: unchanged styles get no mark.
    DocxMetadataSPtr metadata;
    // Null metadata only suppresses the change mark in combineNewAndOld; the property element is
    // still written.
    QV_TRY(DocxMetadata::obtain(part->provider(), result->detail().source(), metadata));
    const bool paragraph = merged->descriptor() == pPrStyle_;
    const char* const propsName = paragraph ? thePPr : theRPr;
    const xml::ElementName changeName(paragraph ? "pPrChange" : "rPrChange");

    // Held to the end of the method, because makeMergedResult also clones nodes within the output
    // document.
    const ooxml::PartBase::PackLock lock = part->lockPackXmlDoc();
    xml::XmlElementSPtr previous = style->prevPropsElement();
    // A recorded null differs from nothing recorded. If a leg gave a bare run its first w:b,
    // previous is null but recorded, and an empty w:rPr stands in so that the mark can show there
    // was nothing before. An unchanged style records nothing and stays without a mark.
    if (!previous && style->changed_prevPropsElement()) // the base had no properties
        QV_TRY(newPropertyElement(*part, propsName, previous));
    xml::XmlElementSPtr props = style->propsElement();
    // makeMergedResult refuses missing properties when there are previous ones, and the mark needs
    // an element to sit in.
    if (!props && previous) // a leg removed every property
        QV_TRY(newPropertyElement(*part, propsName, props));
    const xml::XmlDocSPtr packDoc = part->getPackXmlDoc();
    if (!packDoc)
        return QV_FAIL(qv::null, "the part has no output document");
    // Elements made just above already belong to the output document and skip the copy. The
    // previous element needs none here, as combineNewAndOld clones it into the mark.
    if (props && props->node() && props->doc() != packDoc) {
        // Nodes are made in the output document only, under its lock: an
        // input document may be read by other pool threads meanwhile.
        xmlNode* copy = nullptr;
        QV_TRY(xml::XmlNode::cloneNodeUnlinked(props->node(), packDoc, copy));
        props = xml::XmlElementFactory::create(copy, packDoc, xml::XmlObject::owned);
    }
    // What comes out is a plain DocxTextStyle with the final element, no longer a MergedTextStyle.
    QV_TRY(DocxTextStyle::makeMergedResult(props, previous, metadata, context_->options().trackChanges,
                                           merged->descriptor(), xml::ElementName(propsName), changeName, out));
    return qv::ok;
}

qv::ECode DocxStyleObserver::packStyle(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = orvek::Group::downcast(merged);
    // This has to live as long as members, which may refer to it.
    const std::vector<orvek::ObjectSPtr> none;
    const std::vector<orvek::ObjectSPtr>& members = group ? group->values() : none;
    if (members.empty() || !members[0])
        return QV_FAIL(qv::null, nullptr);
    const ooxml::PartBaseSPtr part = part_.lock();
    if (!part)
        return QV_FAIL(qv::null, "the style observer's part is gone");
    const orvek::DictionarySPtr dictionary = orvek::Dictionary::downcast(members[0]);
    const char* name = nullptr;
    // The group descriptor is the same for both kinds, so the dictionary's descriptor decides
    // between w:pPr and w:rPr.
    if (dictionary->descriptor() == pPrDictionary_)
        name = thePPr;
    else if (dictionary->descriptor() == rPrDictionary_)
        name = theRPr;
    else
        return QV_FAIL(qv::impossible, nullptr);

    xml::XmlElementSPtr props;
    {
        // The lock covers creating, filling and sorting the element; the builders further down add
        // no nodes and run without it.
        const ooxml::PartBase::PackLock lock = part->lockPackXmlDoc();
        if (!part->getPackXmlDoc())
            return QV_FAIL(qv::null, "the part has no output document");
        QV_TRY(newPropertyElement(*part, name, props));
        orvek::XmlDocKeepAlive keepAlive;
        QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, props->node(), keepAlive));
        // The children come from a dictionary, while WordprocessingML prescribes an order, for
        // example w:pStyle before w:jc in a w:pPr.
        if (name == thePPr)
            QV_TRY(ParagraphPartMixin::sortPPrChildren(props->node()));
        else
            QV_TRY(RunPartMixin::sortRPrChildren(props->node()));
    }
    if (members.size() < 2 || !members[1])
        return QV_FAIL(qv::null, nullptr);
    const orvek::SmartObjectSPtr original = orvek::SmartObject::downcast(members[1]);
    const orvek::DescriptorSPtr descriptor = name == thePPr ? pPrStyle_ : rPrStyle_;
    DocxTextStylePartial::Builder style;
    style.set_descriptor(descriptor).set_source(orvek::ObjectPartial::ESourceId::merger()).set_propsElement(props);
    // With no object nothing is recorded as previous, and packMergedStyle writes no mark. An
    // object whose properties are null is still recorded, and packMergedStyle then supplies an
    // empty element.
    if (original->object())
        style.set_prevPropsElement(DocxTextStyle::downcast(original->object())->propsElement());
    orvek::MergedTextStylePartial::Builder result;
    // The dictionary may mix properties from both legs, so the whole is credited to both, and
    // packMergedStyle asks for metadata under that source.
    result.set_descriptor(descriptor)
        .set_source(orvek::ObjectPartial::ESourceId::merger())
        .set_detail(orvek::MergeDetail().set_source(orvek::EMergeSource::legs()))
        .set_style(style.finalize());
    out = result.finalize();
    return qv::ok;
}

} // namespace docx
