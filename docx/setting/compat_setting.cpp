/*
 * Splits a w:compat element into two parts that can be merged separately, and joins them again
 * afterwards. explain() turns one version's element into a group with the options dictionary first
 * and the compatSetting set second. onExplainObject() refuses a conflict inside either part, and
 * onPackObject() hands a merged group to pack(), which rebuilds a single element and sorts its
 * children. The descriptors taken in the constructor link these steps: an object is recognised by
 * its descriptor alone, so the one set in explain() must be the one tested later.
 */
#include "docx/setting/compat_setting.h"

#include "core/error/qverror.h"
#include "docx/setting/ordered_children.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/set.h"
#include "orvek/xml/xml_element_transformer.h"

#include <iterator>

namespace docx {

// The position of a name is its rank when pack() sorts the children: noTabHangInd has rank 2 and
// spaceForUL rank 4, so they are written in that order. A child whose name is missing here isn't
// lost, but lands behind compatSetting, the last entry. A new name must therefore be inserted at
// its schema position, not appended.
const char* const compat_sequence[] = {
    "useSingleBorderforContiguousCells", "wpJustification", "noTabHangInd", "noLeading", "spaceForUL",
    "noColumnBalance", "balanceSingleByteDoubleByteWidth", "noExtraLineSpacing", "doNotLeaveBackslashAlone",
    "ulTrailSpace", "doNotExpandShiftReturn", "spacingInWholePoints", "lineWrapLikeWord6",
    "printBodyTextBeforeHeader", "printColBlack", "wpSpaceWidth", "showBreaksInFrames", "subFontBySize",
    "suppressBottomSpacing", "suppressTopSpacing", "suppressSpacingAtTopOfPage", "suppressTopSpacingWP",
    "suppressSpBfAfterPgBrk", "swapBordersFacingPages", "convMailMergeEsc", "truncateFontHeightsLikeWP6",
    "mwSmallCaps", "usePrinterMetrics", "doNotSuppressParagraphBorders", "wrapTrailSpaces",
    "footnoteLayoutLikeWW8", "shapeLayoutLikeWW8", "alignTablesRowByRow", "forgetLastTabAlignment",
    "adjustLineHeightInTable", "autoSpaceLikeWord95", "noSpaceRaiseLower", "doNotUseHTMLParagraphAutoSpacing",
    "layoutRawTableWidth", "layoutTableRowsApart", "useWord97LineBreakRules", "doNotBreakWrappedTables",
    "doNotSnapToGridInCell", "selectFldWithFirstOrLastChar", "applyBreakingRules", "doNotWrapTextWithPunct",
    "doNotUseEastAsianBreakRules", "useWord2002TableStyleRules", "growAutofit", "useFELayout",
    "useNormalStyleForList", "doNotUseIndentAsNumberingTabStop", "useAltKinsokuLineBreakRules",
    "allowSpaceOfSameStyleInTable", "doNotSuppressIndentation", "doNotAutofitConstrainedTables",
    "autofitToFirstFixedWidthCell", "underlineTabInNumList", "displayHangulFixedWidth", "splitPgBreakAndParaMark",
    "doNotVertAlignCellWithSp", "doNotBreakConstrainedForcedTable", "doNotVertAlignInTxbx", "useAnsiKerningPairs",
    "cachedColBalance", "compatSetting",
};
// The header declares the array without a bound, so std::size works only here; the other users
// need this variable.
const std::size_t compat_sequence_size = std::size(compat_sequence);

const xml::NamespaceName CompatSetting::xns::w{"w"};
const xml::ElementName CompatSetting::xelem::compat{"compat"};
const xml::ElementName CompatSetting::xelem::compatSetting{"compatSetting"};

// The descriptors depend on the role text and the part's path, not on the observer, so the
// observers made for the different versions hold equal ones and can recognise each other's
// objects. Two roles with the same text would become indistinguishable.
CompatSetting::CompatSetting(const ooxml::PartBaseSPtr& part)
    : SettingObserver(part), dictionary_(descriptor("compat dictionary")), xmlBlob_(descriptor("compat xmlBlob")),
      group_(descriptor("compat group")), compatSettingElement_(descriptor("compatSetting element")),
      compatSettingSet_(descriptor("compatSetting set")) {}

// The object must be an XML blob whose element has both a node and a document; otherwise this
// fails with qv::null and leaves the result as it was.
qv::ECode CompatSetting::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    const xml::XmlElementSPtr element = blob ? blob->xmlElement() : xml::XmlElementSPtr();
    if (!element || !element->node() || !element->doc())
        return QV_FAIL(qv::null, nullptr);
    // An element may hold several w:compatSetting children, and a dictionary keyed by element name
    // has room for only one of them. They are therefore named apart from the options and collected
    // in a set.
    const std::vector<xml::ElementId> compatSettings{xml::ElementId(xns::w, xelem::compatSetting)};

    orvek::XmlBlob::Builder optionBuilder;
    optionBuilder.set_descriptor(xmlBlob_);
    orvek::DictionaryPartial::Builder options;
    options.set_source(part()->source()).set_descriptor(dictionary_);
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByElementName(
        element->doc(), element->node(), compatSettings, {}, optionBuilder, options));

    // This builder carries the descriptor for the members of the set, while the settings builder
    // describes the set itself. onExplainObject() tests for both.
    orvek::XmlBlob::Builder settingBuilder;
    settingBuilder.set_source(part()->source()).set_descriptor(compatSettingElement_);
    orvek::SetPartial::Builder settings;
    settings.set_source(part()->source())
        .set_descriptor(compatSettingSet_)
        .set_type(orvek::SetPartial::EType::consolidation());
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementSet(element->doc(), element->node(), compatSettings,
                                                                  settingBuilder, settings));

    // pack() reads the members by position, so the options must be pushed before the settings.
    // Swapping them would make both of its casts fail and end in qv::null.
    orvek::Group::Builder group;
    group.set_source(part()->source()).set_descriptor(group_);
    group.mutable_values()->push_back(options.finalize());
    group.mutable_values()->push_back(settings.finalize());
    result = group.finalize();
    return qv::ok;
}

// The group's own descriptor isn't in the list, so a group gets qv::notInterested here; only the
// objects inside it are refused.
qv::ECode CompatSetting::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    // Options and compatSetting elements changed apart by both legs: no rule settles them.
    if (ooxml::hasDescriptor(object, {&dictionary_, &xmlBlob_, &compatSettingElement_, &compatSettingSet_}))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// The options can't be packed alone, because their element also needs the compatSetting children,
// so a bare dictionary is an error. An option blob is already XML and passes through unchanged. An
// object without descriptor belongs to no role here and is left to others.
qv::ECode CompatSetting::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return qv::notInterested;
    if (descriptor == group_) {
        QV_TRY(pack(merged, result));
        return qv::ok;
    }
    if (descriptor == dictionary_)
        return QV_FAIL(qv::unable, nullptr);
    if (descriptor == xmlBlob_) {
        result = merged;
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode CompatSetting::pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(merged);
    // The explanation makes two members; a shorter group is refused, not read past its end.
    if (!group || group->values().size() < 2)
        return QV_FAIL(qv::null, nullptr);
    // Both members must have the expected type before anything is built, so a malformed group
    // never yields a half-filled element.
    const orvek::DictionarySPtr options = ooxml::viewAs<orvek::DictionaryPartial>(group->values()[0]);
    const orvek::SetSPtr settings = ooxml::viewAs<orvek::SetPartial>(group->values()[1]);
    if (!options || !settings)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlElementSPtr element;
    QV_TRY(newElement(xns::w, xelem::compat, element));
    orvek::XmlDocKeepAlive keepAlive;
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(options, element->node(), keepAlive));
    QV_TRY(orvek::XmlElementTransformer::reformElementSet(settings, element->node(), keepAlive,
                                                           orvek::XmlElementTransformer::ConfirmAllPredicate()));
    // The sort has to come after both reform calls, since each of them adds children to the same
    // node. With its 66 names the table gives compatSetting rank 65, and an unlisted option gets
    // rank 66 and follows it.
    QV_TRY(sortChildrenByTable(element->node(), compat_sequence, compat_sequence_size));
    orvek::XmlBlob::Builder builder;
    builder.set_xmlElement(element);
    QV_TRY(builder.finalize(result));
    return qv::ok;
}

} // namespace docx
