// The slide master and slide layout directories.

#include "pptx/directory/slide_layout_directory.h"
#include "pptx/directory/slide_master_directory.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "open_xml/object/relationship.h"
#include "open_xml/object/relationships_blob.h"
#include "open_xml/part/xml_part.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/complex_blob.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_master_part.h"

namespace pptx {

// The constructors below pass on these descriptors and those of the part classes. The language
// leaves the order of static initialization between source files open, so a directory must not be
// constructed before that phase is over.
const ooxml::PartPathSPtr SlideMasterDirectory::directory = ooxml::PartPathFactory::create("/ppt/slideMasters/");
const orvek::DescriptorSPtr SlideMasterDirectory::desc::complex =
    orvek::DescriptorFactory::create("slideMaster complex");
const orvek::DescriptorSPtr SlideMasterDirectory::desc::set = orvek::DescriptorFactory::create("slideMaster set");

const ooxml::PartPathSPtr SlideLayoutDirectory::directory = ooxml::PartPathFactory::create("/ppt/slideLayouts/");
const orvek::DescriptorSPtr SlideLayoutDirectory::desc::complex =
    orvek::DescriptorFactory::create("slideLayout complex");
const orvek::DescriptorSPtr SlideLayoutDirectory::desc::slideLayoutSet =
    orvek::DescriptorFactory::create("slideLayout set");

// The offset is given as a pointer to a member of the options, so no option value is fixed at
// construction.
SlideMasterDirectory::SlideMasterDirectory()
    : NumberedDirectory("/ppt/slideMasters/", CollectionType::set(), desc::complex,
                        SlideMasterPart::desc::slideMaster, desc::set, &MergeOptions::slideMasterFilesIdOffset,
                        "/ppt/slideMasters/slideMaster0.xml") {}

// A missing root is passed on as null, leaving the decision to the part's cleaning; the layout
// directory refuses it itself.
qv::ECode SlideMasterDirectory::loadXmlPartEntryPreprocess(const ooxml::PartSPtr&, const ooxml::PartMap&,
                                                           xml::XmlElementSPtr root) {
    QV_TRY(SlideMasterPart::preprocessContent(root ? root->node() : nullptr));
    return qv::ok;
}

// The links to layouts are taken out on reading; saveXmlPartRelEntryPostprocess puts them back
// from the layouts recorded in the context.
qv::ECode SlideMasterDirectory::loadXmlRelEntryPreprocess(std::vector<ooxml::RelationshipSPtr>& relationships) {
    dropRelationships(relationships, SlideLayoutPart::theRelationshipType);
    return qv::ok;
}

// Needs the layouts of this master to be in the context already, so extractMasterRelationship must
// have run for them first. A master with nothing recorded is handed an empty list, which is not
// reported as an error here.
qv::ECode SlideMasterDirectory::saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                                               std::vector<ooxml::RelationshipSPtr>& relationships,
                                                               ooxml::OoxmlDocumentContextSPtr context,
                                                               xml::XmlElementSPtr root) {
    PptxDocumentContext* presentation = presentationContext(context);
    if (!presentation || !root)
        return QV_FAIL(qv::null, "no presentation context or no root element");
    QV_TRY(SlideMasterPart::insertLayoutReferences(presentation->layoutsOfMaster(outputPath), *presentation,
                                                   root->node(), relationships));
    return qv::ok;
}

SlideLayoutDirectory::SlideLayoutDirectory()
    : NumberedDirectory("/ppt/slideLayouts/", CollectionType::set(), desc::complex,
                        SlideLayoutPart::desc::slideLayout, desc::slideLayoutSet,
                        &MergeOptions::slideLayoutFilesIdOffset, "/ppt/slideLayouts/slideLayout0.xml") {}

// Writes the layout's link to its master into the XML as a reference, so that the link travels
// with the content until extractMasterRelationship reads it back. The reference goes in before the
// cleaning runs.
qv::ECode SlideLayoutDirectory::loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                                           xml::XmlElementSPtr root) {
    if (!root)
        return QV_FAIL(qv::null, "the layout has no root element");
    // Declared outside the block because the result is needed after the lookup guard has ended;
    // the guard covers the search alone.
    ooxml::RelationshipSPtr master;
    {
        // The layout's relationships count when the entry reads them.
        const xml::LookupReads lookup;
        QV_TRY(ooxml::RelationshipPartMixin::findRelationship(part, parts, SlideMasterPart::theRelationshipType,
                                                              master));
    }
    QV_TRY(SlideLayoutPart::insertMasterReference(master, root->node()));
    QV_TRY(SlideLayoutPart::preprocessContent(root->node()));
    return qv::ok;
}

// Undoes the insertion made on loading, so the helper reference does not reach the written layout.
// extractMasterRelationship depends on that reference and has to see the entry while it is still
// there.
qv::ECode SlideLayoutDirectory::saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr&,
                                                               std::vector<ooxml::RelationshipSPtr>&,
                                                               ooxml::OoxmlDocumentContextSPtr,
                                                               xml::XmlElementSPtr root) {
    QV_TRY(SlideLayoutPart::removeMasterReference(root ? root->node() : nullptr));
    return qv::ok;
}

// Records under which master a merged layout belongs. The index gives the layout's output path,
// the reference in the XML gives a relationship id, and that relationship's target is the master.
qv::ECode SlideLayoutDirectory::extractMasterRelationship(std::size_t index, const orvek::ComplexBlobSPtr& entry,
                                                          PptxDocumentContext& context) {
    // An entry is a pair: the XML part first, its relationships second. Only the first is required
    // here; a null second one is caught below.
    if (!entry || entry->blobs().size() != 2 || !entry->blobs()[0])
        return QV_FAIL(qv::unexpected, nullptr);
    const ooxml::XmlPartSPtr part = ooxml::XmlPartPartial::downcast(entry->blobs()[0]);
    ooxml::PartPathSPtr output;
    // The index must be the one the layout is written with, or the master would list a path that
    // belongs to another layout.
    QV_TRY(itemPathForIndex(part->path(), index, output));
    const ooxml::RelationshipsBlobSPtr relationships = ooxml::RelationshipsBlobPartial::downcast(entry->blobs()[1]);
    xmlNode* root = part->xmlElement() ? part->xmlElement()->node() : nullptr;
    ooxml::RelationshipId id;
    QV_TRY(SlideLayoutPart::getMasterReference(root, id));
    const ooxml::RelationshipSPtr master =
        relationships ? ooxml::RelationshipManager::findRelationship(relationships->relationships(), id)
                      : ooxml::RelationshipSPtr();
    // A missing relationships blob, an id that matches nothing and a relationship without a target
    // path all end here.
    if (!master || !master->targetPath())
        return QV_FAIL(qv::null, nullptr);
    // The target serves as the key that the master directory later looks up by its output path, so
    // it must already name the output master. A target of /ppt/slideMasters/slideMaster2.xml is
    // found when that file is saved.
    context.addLayoutOfMaster(master->targetPath(), output);
    return qv::ok;
}

} // namespace pptx
