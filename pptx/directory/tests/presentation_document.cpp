/*
 * Reads a presentation package through the presentation directories and packs it again, with no
 * merge between. The document and its directories share one context: explaining fills in the slide
 * list and the theme path, and packing adds the reserved ids and the masters of the layouts before
 * anything is written. The explained group is kept, so that a single collection can be looked up
 * in it. Explaining therefore has to come before both lookup and packing.
 */
#include "pptx/directory/tests/presentation_document.h"

#include "core/error/qverror.h"
#include "open_xml/document/package_check.h"
#include "open_xml/part/part.h"
#include "open_xml/part/common/theme_part.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "pptx/directory/presentation_directories.h"
#include "pptx/object/pptx_metadata.h"
#include "pptx/part/presentation_part.h"
#include "pptx/part/pptx_unique_part_manager.h"
#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_master_part.h"

#include <boost/make_shared.hpp>

namespace pptxtest {

// Marks the group that explainObject makes; packObject knows by it which objects need the
// preparation below.
const orvek::DescriptorSPtr PresentationDocument::desc::group = orvek::DescriptorFactory::create("test presentation");

PresentationDocument::PresentationDocument(const std::string& path)
    : ooxml::OoxmlDocument(primitive::LocalPathFactory::create(path)),
      context_(boost::make_shared<pptx::PptxDocumentContext>()) {
    pptx::PresentationDirectories directories =
        pptx::makePresentationDirectories(pptx::PptxMetadataPartial::Builder().finalize(), context_);
    // Moves only the list of directories; the typed pointers copied next are members of their own
    // and stay valid.
    directories_ = std::move(directories.all);
    masters_ = directories.masters;
    layouts_ = directories.layouts;
    slides_ = directories.slides;
}

// Takes whole zip files only; null or another object is notInterested. A failure returns before
// explained_ is set, so collectionOf then still answers from the last success.
qv::ECode PresentationDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    if (!object || object->descriptor() != zip::ZipDocument::desc::wholeZipFile)
        return QV_FAIL(qv::notInterested, nullptr);
    pptx::PptxMetadataPartial::Builder metadata;
    QV_TRY(explainDocument(object, desc::group, metadata, context_, result));
    explained_ = result;
    return qv::ok;
}

// The first member of the explained group is itself a group, with the collections of the
// directories. Gives null before a successful explain and for a descriptor that no collection has.
orvek::ObjectSPtr PresentationDocument::collectionOf(const orvek::DescriptorSPtr& descriptor) const {
    if (!explained_)
        return orvek::ObjectSPtr();
    const orvek::GroupSPtr directories =
        orvek::GroupPartial::downcast(orvek::GroupPartial::downcast(explained_)->values()[0]);
    for (const orvek::ObjectSPtr& collection : directories->values()) {
        if (collection && collection->descriptor() == descriptor)
            return collection;
    }
    return orvek::ObjectSPtr();
}

// Anything but the explained group goes straight to the base class. For the group, the context is
// completed first and packDocument comes last, since it works from that context.
qv::ECode PresentationDocument::packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    if (!object || object->descriptor() != desc::group) {
        QV_TRY(ooxml::OoxmlDocument::packObject(object, result));
        return qv::ok;
    }
    // Member 0 holds the collections, member 1 a dictionary of parts, in which the presentation
    // part is searched for by path.
    const std::vector<orvek::ObjectSPtr>& members = orvek::GroupPartial::downcast(object)->values();
    // The master list is written as read: layout ids go above its ids.
    for (const orvek::DictionaryPairSPtr& pair : orvek::DictionaryPartial::downcast(members[1])->pairs()) {
        const ooxml::PartSPtr part = ooxml::PartPartial::downcast(pair->value());
        if (part && part->path()->isEqual(*pptx::PresentationPart::thePath)) {
            std::uint64_t largest = 0;
            QV_TRY(pptx::PresentationPart::getLargestSlideMasterId(part, largest));
            // With 2147483648 as the largest master id, the layouts are numbered from 2147483649.
            context_->reserveMasterLayoutIds(largest);
        }
    }
    const std::vector<orvek::ObjectSPtr>& collections = orvek::GroupPartial::downcast(members[0])->values();
    for (const orvek::ObjectSPtr& collection : collections) {
        if (!collection || collection->descriptor() != pptx::SlideLayoutDirectory::desc::slideLayoutSet)
            continue;
        std::vector<orvek::BlobSPtr> layouts;
        QV_TRY(layouts_->valuesOfCollection(collection, layouts));
        // Hands over each layout with its position in the collection, so that its master is known
        // to the context when the masters are written.
        for (std::size_t i = 0; i < layouts.size(); ++i)
            QV_TRY(layouts_->extractMasterRelationship(i, orvek::ComplexBlobPartial::downcast(layouts[i]), *context_));
    }
    QV_TRY(packDocument(object, pptx::gPptxUniquePartManager, "pptx", context_, result));
    return qv::ok;
}

qv::ECode PresentationDocument::checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) {
    QV_TRY(ooxml::checkPackageHolds(*reader_, pptx::PresentationPart::thePath->value(), files));
    return qv::ok;
}

// Needs both parts: the slide list holds only relationship ids, and their targets stand in the
// relationships part. An entry with rId3 becomes "/ppt/slides/slide2.xml" if that is the target of
// rId3.
qv::ECode PresentationDocument::processPartsDuringDocExplain(const PartsByName& parts,
                                                             const orvek::DependencyManagerSPtr&) {
    const auto presentation = parts.find(pptx::PresentationPart::thePath->value());
    const auto relationships = parts.find(pptx::PresentationPart::theRelationshipPath->value());
    if (presentation == parts.end() || relationships == parts.end())
        return QV_FAIL(qv::unexpected, nullptr);
    QV_TRY(pptx::PresentationPart::getSlideListPaths(presentation->second, relationships->second,
                                                     context_->slideList()));
    ooxml::PartPathSPtr theme;
    QV_TRY(ooxml::RelationshipPartMixin::getRelationshipPath(relationships->second,
                                                             ooxml::ThemePart::theRelationshipType, theme));
    context_->setMainThemePath(theme);
    return qv::ok;
}

// Layouts and masters link to each other. Ignoring the link from master to layout breaks the
// circle, and the one from layout to master remains to rebuild it from. Null arguments give false.
bool PresentationDocument::shouldIgnoreRelationship(const ooxml::PartSPtr& part,
                                                    const ooxml::RelationshipSPtr& relationship) {
    return part && relationship && part->contentType()->isEqual(pptx::SlideMasterPart::theContentType) &&
           relationship->type()->isEqual(pptx::SlideLayoutPart::theRelationshipType);
}

} // namespace pptxtest
