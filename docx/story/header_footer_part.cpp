/*
 * Takes one header or footer apart for merging and writes the merged result back. explain builds a
 * group whose first value is the block sequence and whose second is the field set, and pack reads
 * the merged group by these same positions. In between, onExplainObject turns a run of blocks into
 * a text passage and onPackObject turns a merged passage back into blocks; both use the style
 * observer that subscribe makes, so subscribe has to run before them. The callbacks choose their
 * work by comparing an object's descriptor with the members filled in the constructor.
 */
#include "docx/story/header_footer_part.h"

#include "core/error/qverror.h"
#include "core/notifier/shared_notifier.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/content_part-mixin.h"
#include "docx/part/content_sequence_part-mixin.h"
#include "docx/part/story_support.h"
#include "docx/story/story_words.h"
#include "docx/text/docx_style_observer.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"
#include "orvek/object/group.h"
#include "orvek/object/sequence.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace docx {

namespace {

orvek::DescriptorTypeSPtr makeType(const char* text) { return boost::make_shared<orvek::DescriptorType>(text); }

} // namespace

const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::group = makeType("group");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::sequence = makeType("sequence");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::sequenceElement = makeType("sequenceElement");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::subsequence = makeType("subsequence");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::subsequencePassage = makeType("subsequencePassage");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::fieldSet = makeType("fieldSet");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::fieldItem = makeType("fieldItem");
const orvek::DescriptorTypeSPtr HeaderFooterPart::desc::fieldPreview = makeType("fieldPreview");
const char* const HeaderFooterPart::xns::w = "w";

HeaderFooterPart::HeaderFooterPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                                   const ooxml::PartPathSPtr& path,
                                   const ooxml::RelationshipPartSPtr& relationshipPart,
                                   const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap,
                                   const ShapetypeSPtr& shapetype, const ooxml::ContentTypeSPtr& contentType,
                                   const orvek::DescriptorPrefixSPtr& prefix, const char* root)
    : ooxml::PartBase(document), context_(context), path_(path), contentType_(contentType),
      relationshipPart_(relationshipPart), metadata_(metadata), numberingRemap_(numberingRemap),
      shapetype_(shapetype) {
    // Each pair ties a static type, shared by all handlers, to the member that holds this
    // handler's descriptor for it. The part's path goes in too, so path must not be null. A type
    // added here also needs a key in subscribe if the callbacks are to be asked about it.
    ooxml::partDescriptors(descriptorManager(), prefix,
                           {{&desc::group, &group_},
                            {&desc::sequence, &sequence_},
                            {&desc::sequenceElement, &sequenceElement_},
                            {&desc::subsequence, &subsequence_},
                            {&desc::subsequencePassage, &subsequencePassage_},
                            {&desc::fieldSet, &fieldSet_},
                            {&desc::fieldItem, &fieldItem_},
                            {&desc::fieldPreview, &fieldPreview_}},
                           path_->value());
    // With the prefix "w", a root of "ftr" gives w:ftr and "hdr" gives w:hdr.
    setRootElement(xml::NamespaceName(xns::w), xml::NamespaceHref::nil, xml::ElementName(root));
}

HeaderFooterPart::~HeaderFooterPart() = default;

// Cannot be done in the constructor, since shared_from_this needs a shared pointer that already
// owns the handler. The keys leave out sequenceElement_ and fieldPreview_, for which the callbacks
// have no case either.
qv::ECode HeaderFooterPart::subscribe() {
    const boost::shared_ptr<orvek::Document::ObserverNotifier> observers = notifier();
    if (!observers)
        return QV_FAIL(qv::null, "the header or footer has no observer notifier");
    // Asked only about objects of its own descriptors: a document holds many of these.
    QV_TRY(observers->subscribeFor(shared_from_this(), orvek::descriptorKeys({&group_, &sequence_, &subsequence_,
                                                                              &subsequencePassage_, &fieldSet_,
                                                                              &fieldItem_})));
    styleObserver_ = boost::make_shared<DocxStyleObserver>(shared_from_this(), context_);
    QV_TRY(observers->subscribeFor(styleObserver_, styleObserver_->interestKeys()));
    return qv::ok;
}

qv::ECode HeaderFooterPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    story::PartFinds finds;
    QV_TRY(story::readPart(object, relationshipPart_, numberingRemap_, context_, doc, root, &finds));

    story::NodePairs fieldNodePairs;
    orvek::ObjectSPtr fields;
    // Has to precede blockSequence: fieldNodePairs goes in empty here and is then handed on to
    // that call. It also takes the field runs that readPart found, so the reading comes before
    // both.
    QV_TRY(story::fieldSet(doc, root, source(), {fieldSet_}, fieldNodePairs, fields, &finds.fieldRuns));
    // When the options do not merge word by word, the sub-sequence descriptor stays empty, and the
    // blocks are described by the sequence and element descriptors alone.
    const story::SequenceDescriptors descriptors = {
        sequence_, sequenceElement_,
        story::mergesWordByWord(context_->options()) ? subsequence_ : orvek::DescriptorSPtr(), false};
    orvek::ObjectSPtr sequence;
    QV_TRY(story::blockSequence(doc, root, {}, fieldNodePairs, source(), descriptors, sequence));

    orvek::GroupPartial::Builder group;
    group.set_source(source()).set_descriptor(group_);
    group.mutable_values()->push_back(sequence);
    group.mutable_values()->push_back(fields);
    out = group.finalize();
    // The cast crosses from the handler's shared pointer to the observer interface, which the
    // class inherits beside PartBase. out is already set at this point, so a caller has to go by
    // the returned code and not by whether out is filled.
    QV_TRY(out->subscribe(boost::dynamic_pointer_cast<orvek::IObjectObserver>(shared_from_this())));
    return qv::ok;
}

qv::ECode HeaderFooterPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!object)
        return qv::notInterested;
    const orvek::DescriptorSPtr& d = object->descriptor();
    // The source test comes before any conversion, so a run without a source, or from another
    // input, returns qv::ok with out untouched. A caller must therefore not take qv::ok to mean
    // that there is a passage.
    if (d == subsequence_) {
        // Another input's run reaches the base's handler only to be packed.
        if (!object->exist_source() || object->source() != source())
            return qv::ok;
        QV_TRY(story::rangeToPassage(styleObserver_, object, subsequencePassage_, context_, out));
        return qv::ok;
    }
    // These objects belong to the handler but have no finer form here, which qv::unable tells
    // apart from an object that is not its concern. The group is not listed and so ends as
    // qv::notInterested.
    if (d == sequence_ || d == fieldItem_ || d == fieldSet_ || d == subsequencePassage_)
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode HeaderFooterPart::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    // A null merged object yields an empty descriptor, and the tests of d below then send it to
    // qv::notInterested instead of letting it match by accident.
    const orvek::DescriptorSPtr d = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    if (d && d == group_)
        QV_TRY(pack(merged, out));
    else if (d && d == subsequencePassage_)
        QV_TRY(story::passageToBlocks(*this, styleObserver_, merged, context_, out));
    else
        return qv::notInterested;
    return qv::ok;
}

qv::ECode HeaderFooterPart::pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(merged);
    // The order of the tests matters: the view may be empty, and values()[0] may be read only once
    // the group is known to have a value. A sequence is required there because
    // reformContentSequence rebuilds the content from it.
    if (!group || group->values().empty() ||
        !orvek::ObjectFactory::isA(group->values()[0], orvek::SequencePartial::staticInprocId()))
        return QV_FAIL(qv::null, nullptr);
    // Held until the function returns, so the output document stays locked from the making of its
    // root to the wrapping as a part.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root, "the header or footer has no output root"));
    // Starts empty, goes through the rebuilding of the content and is then what the markup
    // compatibility attributes are set from, so that step cannot move ahead of the rebuilding.
    ContentSequencePartMixin::DocSet docs;
    QV_TRY(ContentSequencePartMixin::reformContentSequence(group->values()[0], provider(), context_, root, docs, false));
    QV_TRY(story::restoreShapetypes(shapetype_, provider(), root));
    // The field set is optional: a group of two values has its fields restored from index 1, while
    // a group holding just the sequence skips this. The blocks must already be under root, as the
    // fields are restored into them.
    if (group->values().size() > 1)
        QV_TRY(story::restoreFields(group->values()[1], root, context_));
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(ooxml::MarkupCompatibilityPartMixin::setMarkupCompatibilityAttrs(docs, doc));
    QV_TRY(ContentPartMixin::postprocessContent(relationshipPart_, root, context_));
    // A separate variable is needed because packAsPart fills a part pointer while out is a pointer
    // to the more general object. out is assigned only after every step has succeeded.
    ooxml::PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace docx
