#ifndef DOVETEL_DOCX_TEXT_DOCX_STYLE_OBSERVER_H
#define DOVETEL_DOCX_TEXT_DOCX_STYLE_OBSERVER_H

// The run, paragraph and hyperlink styles of one word-merged part: their
// descriptors (one set per part path, shared by the three inputs of a
// merge), the explanation of a conflicting run or paragraph style into its
// property children, and the packing of merged styles into their final
// property elements with change marks.
//
// The observer holds its part weakly and may outlive it: every operation
// that needs the part answers qv::null once it is gone. Its fields are only
// read after construction; elements it makes in the part's output document
// are made under the part's pack lock.

#include "orvek/document/i_document_observer.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/weak_ptr.hpp>

#include <vector>

namespace orvek {
class Descriptor;
class DescriptorPrefix;
class DescriptorType;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;
} // namespace orvek

namespace ooxml {
class PartBase;
typedef boost::shared_ptr<PartBase> PartBaseSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class DocxStyleObserver : public orvek::IDocumentObserver,
                          public boost::enable_shared_from_this<DocxStyleObserver> {
public:
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix;           // "docx"
        static const orvek::DescriptorTypeSPtr group;              // "style group"
        static const orvek::DescriptorTypeSPtr originalStyle;      // "original style"
        static const orvek::DescriptorTypeSPtr hyperlinkDocxStyle; // "style hyperlink"
        static const orvek::DescriptorTypeSPtr pPrDocxStyle;       // "style pPr"
        static const orvek::DescriptorTypeSPtr rPrDocxStyle;       // "style rPr"
        static const orvek::DescriptorTypeSPtr pPrDocxStyleDict;   // "style pPr dictionary"
        static const orvek::DescriptorTypeSPtr rPrDocxStyleDict;   // "style rPr dictionary"
    };

    // Takes the part's descriptors from its document's descriptor manager,
    // named by the part's path.
    DocxStyleObserver(const ooxml::PartBaseSPtr& part, const DocxDocumentContextSPtr& context);

    // The descriptors of every object the observer explains or packs, as
    // the keys of its subscription.
    std::vector<const void*> interestKeys() const;

    orvek::DescriptorSPtr hyperlinkDocxStyleDescriptor() const { return hyperlinkStyle_; }
    orvek::DescriptorSPtr rPrDocxStyleDescriptor() const { return rPrStyle_; }
    orvek::DescriptorSPtr pPrDocxStyleDescriptor() const { return pPrStyle_; }

    // A run or paragraph style of this part's source: its group form (the
    // dictionary of property children, then the style as a base-rule smart
    // object); of another source: qv::ok and nothing. The hyperlink style
    // and the pieces of the group form: qv::unable. Others: qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // A merged run or paragraph style: its final property element, with a
    // change mark when tracked changes are written. A merged hyperlink style:
    // itself. A merged group form: the merged style (packed again by the
    // engine). Others: qv::notInterested.
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;

    [[nodiscard]] qv::ECode explainStyle(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packStyle(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

private:
    [[nodiscard]] qv::ECode packMergedStyle(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

    orvek::DescriptorSPtr group_;
    orvek::DescriptorSPtr originalStyle_;
    orvek::DescriptorSPtr hyperlinkStyle_;
    orvek::DescriptorSPtr pPrStyle_;
    orvek::DescriptorSPtr rPrStyle_;
    orvek::DescriptorSPtr pPrDictionary_;
    orvek::DescriptorSPtr rPrDictionary_;
    boost::weak_ptr<ooxml::PartBase> part_;
    DocxDocumentContextSPtr context_;
};

typedef boost::shared_ptr<DocxStyleObserver> DocxStyleObserverSPtr;

} // namespace docx

#endif
