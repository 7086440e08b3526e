/*
 * Turns an OOXML package into the tree of objects a merge works on and keeps track of where its
 * parts go. explainDocument makes a part of each archive file except trash and the content types,
 * hands the entries of directories to these and puts the remaining parts into a dictionary with
 * their dependencies. Once a collection is merged, onPrepared renumbers its entries and records
 * old and new paths in pathRemap_, which preprocessObject then applies to relationship targets. An
 * entry is rewritten with the remap as it stands, so collections it refers to must have been
 * prepared before. remapMutex_ guards that map throughout.
 */
#include "open_xml/document/ooxml_document.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "open_xml/directory/common/common_directories.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/document/package_check.h"
#include "open_xml/document/part_name_check.h"
#include "open_xml/part/content_type_part.h"
#include "open_xml/part/common/core_properties_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "open_xml/part/xml_part.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/system/global_memory_manager.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ooxml {

namespace {

// Compared as exact text, so core properties stored under another name are not read for author and
// date.
const char theCorePropertiesPath[] = "/docProps/core.xml";
// A relationship to the core properties with this type is noted for replacement by the one below;
// the two differ in "officedocument" against "package".
const char theOldCorePropertiesType[] =
    "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";
const char theCorePropertiesType[] =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// An empty pointer is no part, so a caller may downcast and use the object after a true result.
bool isPart(const orvek::ObjectSPtr& object) {
    return object && orvek::ObjectFactory::isA(object, PartPartial::staticInprocId());
}

// The path text of the part whose relationships part has the given path
// ("/f/_rels/a.xml.rels" gives "/f/a.xml"); empty for any other path.
std::string relationshipOwnerPath(const std::string& path) {
    static const std::string folder = "/_rels/";
    static const std::string extension = ".rels";
    const std::size_t slash = path.rfind('/');
    // The length is tested first, because slash + 1 - folder.size() would wrap around for a short
    // path. A name that is nothing but ".rels" is refused too: "/_rels/.rels" has 12 characters, 7
    // + 5, and belongs to the package, not to a part.
    if (slash == std::string::npos || slash + 1 < folder.size() ||
        path.compare(slash + 1 - folder.size(), folder.size(), folder) != 0 ||
        path.size() <= slash + 1 + extension.size() ||
        path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        return std::string();
    // For "/f/_rels/a.xml.rels" the last slash is at 8, so the folder is the first 8 + 2 - 7 = 3
    // characters, "/f/", and the name has 19 - 8 - 1 - 5 = 5 characters, "a.xml".
    return path.substr(0, slash + 2 - folder.size()) +
           path.substr(slash + 1, path.size() - slash - 1 - extension.size());
}

// The folder of a path, with its trailing '/'; empty without one.
std::string_view folderOf(const std::string& path) {
    // The view points into the argument, so the string must outlive it. "/word/media/a.png" gives
    // "/word/media/".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
}

// The directories that may take a part, found by the folder the part lies
// in: a package of many parts asks only the directories of each part's folder.
class DirectoryIndex {
public:
    // Pointers to the elements of the map, not copies of the parts: when parseXmlEntry replaces a
    // part in the map, the index sees the new one.
    typedef std::vector<OoxmlDocument::PartsByName::value_type*> Parts;

    // The keys are views into the path texts of the directories and the names in the map, so both
    // must outlive the index and no element may be removed from the map meanwhile.
    DirectoryIndex(const std::vector<PartDirectorySPtr>& directories, OoxmlDocument::PartsByName& parts) {
        for (const PartDirectorySPtr& directory : directories) {
            // A directory whose entries may lie anywhere has to be asked about each part. One that
            // is bound to a folder but has no path is not listed for entries at all.
            if (!directory->entriesLieInFolder())
                anywhere_.push_back(directory.get());
            else if (directory->path())
                entryFolders_[directory->path()->value()].push_back(directory.get());
            // This is independent of where the entries lie: a directory of the first kind can
            // still have a relationships folder.
            if (directory->relationshipPath())
                relationshipFolders_[directory->relationshipPath()->value()].push_back(directory.get());
        }
        for (OoxmlDocument::PartsByName::value_type& part : parts) {
            all_.push_back(&part);
            const std::string_view folder = folderOf(part.first);
            // Only folders some directory takes entries from are listed, which is why the
            // directories are sorted in before the parts.
            if (entryFolders_.count(folder))
                byFolder_[folder].push_back(&part);
        }
    }

    // Some directory takes the part as an entry.
    bool isEntry(const PartSPtr& part) const {
        // The folder is a first selection; the directory itself decides, for instance by content
        // type.
        const auto asks = [&part](const PartDirectory* directory) { return directory->isEntryPart(part); };
        if (std::any_of(anywhere_.begin(), anywhere_.end(), asks))
            return true;
        const Directories* inFolder = find(entryFolders_, part);
        return inFolder && std::any_of(inFolder->begin(), inFolder->end(), asks);
    }

    // The part lies in some directory's relationships folder.
    bool isEntryRelationship(const PartSPtr& part) const {
        const Directories* inFolder = find(relationshipFolders_, part);
        return inFolder && std::any_of(inFolder->begin(), inFolder->end(), [&part](const PartDirectory* directory) {
                   return directory->isEntryRelationshipPart(part);
               });
    }

    // The parts the directory may take, in name order.
    const Parts& candidates(const PartDirectory& directory) const {
        // The result is a reference, so the empty list has to live on after the call.
        static const Parts none;
        if (!directory.entriesLieInFolder())
            return all_;
        if (!directory.path())
            return none;
        // The list holds everything in the folder, so the caller still has to ask isEntryPart for
        // each candidate.
        const auto found = byFolder_.find(directory.path()->value());
        return found == byFolder_.end() ? none : found->second;
    }

private:
    typedef std::vector<const PartDirectory*> Directories;
    typedef std::unordered_map<std::string_view, Directories> DirectoriesByFolder;

    static const Directories* find(const DirectoriesByFolder& folders, const PartSPtr& part) {
        // A part without a path lies in no folder and belongs to no directory here.
        if (!part || !part->path())
            return nullptr;
        const auto found = folders.find(folderOf(part->path()->value()));
        return found == folders.end() ? nullptr : &found->second;
    }

    // Plain pointers that own nothing; the list of directories given to the constructor keeps them
    // alive.
    Directories anywhere_;
    DirectoriesByFolder entryFolders_;
    DirectoriesByFolder relationshipFolders_;
    Parts all_;
    std::unordered_map<std::string_view, Parts> byFolder_;
};

} // namespace

const PartPathSPtr OoxmlDocument::mainRelationshipPath = PartPathFactory::create("/_rels/.rels");
const orvek::DescriptorSPtr OoxmlDocument::desc::part = orvek::DescriptorFactory::create("ooxml part");
const orvek::DescriptorSPtr OoxmlDocument::desc::thumbnail = orvek::DescriptorFactory::create("ooxml thumbnail");
const orvek::DescriptorSPtr OoxmlDocument::desc::ooxmlDirectoryGroup =
    orvek::DescriptorFactory::create("ooxml directory group");
const orvek::DescriptorSPtr OoxmlDocument::desc::ooxmlPartDictionary =
    orvek::DescriptorFactory::create("ooxml part dictionary");

OoxmlDocument::OoxmlDocument(const primitive::LocalPathSPtr& path) : zip::ZipDocument(path) {}

OoxmlDocument::~OoxmlDocument() = default;

boost::shared_ptr<OoxmlDocument> OoxmlDocument::shared_from_this() {
    // The cast needs no check, because the object is an OoxmlDocument; it must already be held by
    // a shared pointer.
    return boost::static_pointer_cast<OoxmlDocument>(orvek::Document::shared_from_this());
}

// The text reaches the metadata when the core properties are read, so it has to be set before
// explainDocument. Blanks at both ends are cut off.
qv::ECode OoxmlDocument::setDocumentRevision(const std::string& revision) {
    documentRevision_ = boost::algorithm::trim_copy(revision);
    return qv::ok;
}

// To be called before explainDocument, which reports the modification date to the agency and
// registers the thumbnail with it. An empty agency is allowed and switches both off.
qv::ECode OoxmlDocument::setTimeAgency(const orvek::TimeMergeAgencySPtr& agency) {
    timeAgency_ = agency;
    // A conflicting main theme is the newest input's.
    if (agency)
        QV_TRY(agency->registerObject(ThemeMainDirectory::desc::complex, orvek::ObjectMergeAgency::Predicate()));
    return qv::ok;
}

qv::ECode OoxmlDocument::updateDuringPackingAfterCloning(RecordMap&) { return qv::ok; }

qv::ECode OoxmlDocument::propertyModifiedDate(boost::posix_time::ptime& date) const {
    // The flag tells a package without core properties from one whose values are empty. On failure
    // the caller's variable is left as it was.
    if (!hasCoreProperties_)
        return QV_FAIL(qv::null, "the package has no core properties");
    date = modifiedDate_;
    return qv::ok;
}

qv::ECode OoxmlDocument::propertyAuthor(std::string& author) const {
    if (!hasCoreProperties_)
        return QV_FAIL(qv::null, "the package has no core properties");
    author = author_;
    return qv::ok;
}

// The members are set after both the unpacking and the reading have succeeded, so a broken part
// leaves no half-filled properties.
qv::ECode OoxmlDocument::initDocumentProperties(const PartSPtr& part, OoxmlMetadataPartial::Builder& metadata) {
    xml::XmlDocSPtr doc;
    QV_TRY(PartBase::uncompress(part, doc));
    boost::posix_time::ptime modified;
    std::string author;
    QV_TRY(CorePropertiesPart::readProperties(doc, modified, author));

    hasCoreProperties_ = true;
    modifiedDate_ = modified;
    author_ = author;
    // The date is the time of the whole input: the agency gets it for the source, not for a single
    // object.
    if (timeAgency_)
        timeAgency_->setSourceTime(source(), modified);
    metadata.set_modifiedDate(modified).set_author(author).set_documentRevision(documentRevision_);
    return qv::ok;
}

// Works in passes, because each needs the one before complete: plain parts for all files, then the
// decision which parts belong to directories, then the dependencies of the others, and at last the
// loading of entries and the grouping. A failing step ends the call without setting the result.
qv::ECode OoxmlDocument::explainDocument(const orvek::ObjectSPtr&, const orvek::DescriptorSPtr& descriptor,
                                         OoxmlMetadataPartial::Builder& metadata,
                                         const OoxmlDocumentContextSPtr& context, orvek::ObjectSPtr& result) {
    // The reader is a member and is also given to each part, since parts fetch their bytes from
    // the archive later.
    reader_ = boost::make_shared<zip::ZipArchiveReader>();
    // The shared budget is handed over before the archive is opened, so that it is in place for
    // the first read.
    if (budget_)
        reader_->shareBudget(budget_);
    QV_TRY_MSG(reader_->open(filePath_),
               "One or more files could not be opened. They could be either corrupted or in another file format");
    std::vector<zip::ZipArchiveReader::Files> files;
    QV_TRY_MSG(checkMyFileType(files),
               qv::withDetails("Only valid files of the expected type can be merged. One or more files could be "
                               "either corrupted or in another file format",
                               {{"filename", filePath_->value()}})
                   .c_str());
    LGR_LOG(lgr::Analyze) << "Opened Archive File : " << filePath_->value();

    // The names are checked before any part is made from them.
    QV_TRY(checkPartNames(files));

    // The content types come first, because each part needs its type when it is built.
    const ContentTypePartSPtr contentTypes = boost::make_shared<ContentTypePart>(shared_from_this());
    {
        xml::XmlDocSPtr doc;
        QV_TRY(contentTypes->uncompress(reader_, doc));
        QV_TRY(contentTypes->initWithXml(doc));
    }

    // What is read here only to look things up counts when the merge reads
    // the part for what it keeps.
    std::vector<RelationshipSPtr> packageRelationships;
    {
        const xml::LookupReads lookup;
        std::string bytes;
        QV_TRY(reader_->uncompress(mainRelationshipPath, bytes));
        xml::XmlDocSPtr doc;
        QV_TRY(xml::XmlDoc::parse(mainRelationshipPath->value(), bytes, orvek::gMemoryManager, doc));
        QV_TRY(RelationshipPart::getRelationships(doc, mainRelationshipPath, packageRelationships));
    }
    // Decided from the package relationships alone, before the parts are built.
    QV_TRY(refuseStrictForm(packageRelationships, filePath_->value()));
    const RelationshipSPtr thumbnail =
        RelationshipManager::findRelationship(packageRelationships, RelationshipPartMixin::thumbnailType);
    const std::string thumbnailName =
        thumbnail && thumbnail->targetPath() ? thumbnail->targetPath()->value() : std::string();

    PartsByName allParts;
    // Keeps the order of the archive and the plain parts. The map beside it is looked up by name,
    // and there parseXmlEntry may put an XML part in place of the plain one.
    std::vector<PartSPtr> inReadOrder;
    PartsByName unclaimedParts;
    std::vector<orvek::DictionaryPairSPtr> pairs;
    for (const zip::ZipArchiveReader::Files& file : files) {
        LGR_LOG(lgr::Analyze) << "Path : " << file.path->value() << " : " << file.crc;
        const PartPathSPtr path = PartPathFactory::create(file.path->value());
        // Trash items and the content types file do not become parts, so no later step sees them.
        if (TrashDirectory::isTrashPartPath(path) || path->value() == ContentTypePart::thePath->value())
            continue;

        ContentTypeSPtr contentType;
        QV_TRY(contentTypes->getContentType(path, contentType));
        const orvek::BlobPartial::EProperties properties = partIsCanonical(path, contentType)
                                                               ? orvek::BlobPartial::EProperties::canonical()
                                                               : orvek::BlobPartial::EProperties(0);
        PartPartial::Builder builder;
        builder.set_source(source())
            .set_descriptor(desc::part)
            .set_properties(properties)
            .set_size(static_cast<unsigned long>(file.uncompressedSize))
            .set_crc(file.crc);
        builder.set_path(path);
        builder.set_contentType(contentType);
        QV_TRY(registerAgencies(contentType, builder));
        // The thumbnail is known by the package relationship, not by its name, and its own
        // descriptor lets the time agency decide a conflict about it.
        if (path->value() == thumbnailName) {
            builder.set_descriptor(desc::thumbnail);
            if (timeAgency_)
                QV_TRY(timeAgency_->registerObject(desc::thumbnail, orvek::ObjectMergeAgency::Predicate()));
        }
        const PartSPtr part = builder.finalize();
        // The bytes are not read here; the part gets the reader to fetch them when somebody asks.
        part->setReader(reader_);
        allParts[path->value()] = part;
        inReadOrder.push_back(part);
    }

    // Built when the map is complete, because it keeps pointers to the elements of the map.
    const DirectoryIndex index(directories_, allParts);
    for (const PartSPtr& part : inReadOrder) {
        const PartPathSPtr& path = part->path();
        bool claimed = index.isEntry(part);
        bool readByOwner = false;
        if (!claimed && index.isEntryRelationship(part)) {
            // A relationships part in a directory's folder goes with its
            // part: it stays a single part when its part is one.
            const PartsByName::const_iterator owner = allParts.find(relationshipOwnerPath(path->value()));
            // Without an owner the part counts as claimed as well, so it is kept out of the
            // dictionary. With one it follows the owner: the relationships of an image in a media
            // folder are claimed if the image is an entry.
            claimed = owner == allParts.end() || index.isEntry(owner->second);
            // Its entry reads it when loaded; a tree kept until then for
            // every entry would only hold memory.
            readByOwner = owner != allParts.end() && claimed &&
                          RelationshipPart::theContentType->isEqual(part->contentType());
        }
        // Only the entries of directories are loaded from their tree; the
        // others are parsed by their handlers when they are explained.
        if (claimed && !readByOwner)
            QV_TRY(parseXmlEntry(allParts[path->value()]));

        if (path->value() == theCorePropertiesPath) {
            const RelationshipTypeSPtr oldType = RelationshipTypeFactory::create(theOldCorePropertiesType);
            // The replacement is noted under the path of the part, and only if the package really
            // refers to it with the old type.
            if (RelationshipManager::findRelationship(packageRelationships, oldType, path))
                relationshipTypeReplacements_[path->value()] = RelationshipTypeFactory::create(theCorePropertiesType);
            const xml::LookupReads lookup;
            QV_TRY(initDocumentProperties(part, metadata));
        }

        // A claimed part must not also enter the dictionary, or it would be merged twice, as an
        // entry and as a single part.
        if (claimed)
            continue;
        unclaimedParts[path->value()] = part;
        // The key carries the path, such as "path:/word/styles.xml", so parts of the same path in
        // different inputs meet under one key.
        pairs.push_back(orvek::DictionaryPair::Builder().set_key("path:" + path->value()).set_value(part).finalize());
    }

    const orvek::DependencyManagerSPtr dependencies = boost::make_shared<orvek::DependencyManager>();
    {
        const xml::LookupReads lookup;
        // Only unclaimed parts take part as nodes; allParts is passed to tell a claimed target
        // from a missing one.
        QV_TRY(recordDependencies(allParts, unclaimedParts, dependencies));
        QV_TRY(processPartsDuringDocExplain(unclaimedParts, dependencies));
        // The lists were kept for the two calls above and are not needed for the rest of the
        // merge.
        relationshipsRead_.clear();
    }

    // Each entry is loaded by the first directory, in directory order, that
    // accepts it; loading may claim an entry's relationships part too.
    const PartMap partsByPath(allParts.begin(), allParts.end());
    PartDirectory::ClaimedParts claimed;
    const orvek::DocumentSPtr self = shared_from_this();
    for (const PartDirectorySPtr& directory : directories_) {
        for (PartsByName::value_type* candidate : index.candidates(*directory)) {
            // The reference leads into allParts, so a part parsed below is replaced there, while
            // partsByPath was copied before and keeps the plain one.
            PartsByName::value_type& entry = *candidate;
            // The claimed set keeps a part from being loaded by a second directory that would
            // accept it too.
            if (claimed.count(entry.second) || !directory->isEntryPart(entry.second))
                continue;
            // An entry that a directory takes only now (the main theme).
            QV_TRY(parseXmlEntry(entry.second));
            QV_TRY(directory->loadEntry(self, entry.second, partsByPath, claimed));
            // Entered after the parsing, since that may have changed the pointer, and it is the
            // new one that later directories will ask for.
            claimed.insert(entry.second);
        }
    }

    // Two unclaimed parts that name each other in their relationships parts make such a circle,
    // and then no order would handle each part after what it depends on.
    if (dependencies->hasCircular())
        return QV_FAIL(qv::inaccessible, "there is a circular dependency in the part relationships");

    std::vector<orvek::ObjectSPtr> collections;
    for (const PartDirectorySPtr& directory : directories_) {
        // The context has to be set before the collections are made, and it stays with the
        // directory for the numbering of paths after the merge.
        directory->setDocumentContext(context);
        QV_TRY(directory->appendEntryCollections(source(), collections, context));
    }
    const boost::shared_ptr<orvek::IObjectObserver> observer =
        boost::static_pointer_cast<orvek::IObjectObserver>(shared_from_this());
    // An empty singleton directory appends an empty pointer. It is skipped here but stays in the
    // list, so the position of each collection in the group is the same for every input.
    for (const orvek::ObjectSPtr& collection : collections) {
        if (collection)
            QV_TRY(collection->subscribe(observer));
    }
    QV_TRY(makeDocumentGroup(source(), collections, pairs, dependencies, descriptor, result));
    return qv::ok;
}

// A look at the package ahead of the merge. An archive or content types part that cannot be read
// gives success, because explainDocument meets the same trouble and reports it; what fails here is
// the markup check or checkPartBeforeMerge. Both counters are added to and not set to zero, so a
// caller can sum over several documents.
qv::ECode OoxmlDocument::checkBeforeMerge(std::size_t& runElements, std::size_t& xmlParts) {
    // A reader of its own: reader_ is left alone, and nothing read here is charged to budget_.
    zip::ZipArchiveReader reader;
    std::vector<zip::ZipArchiveReader::Files> files;
    std::string bytes;
    xml::XmlDocSPtr doc;
    const ContentTypePartSPtr contentTypes = boost::make_shared<ContentTypePart>(shared_from_this());
    const PartPathSPtr& typesPath = ContentTypePart::thePath;
    // The calls run in this order and stop at the first failure, whose error is cleared before
    // success is returned.
    if (qv::isError(reader.open(filePath_)) || qv::isError(reader.getZipFiles(files)) ||
        qv::isError(reader.uncompress(typesPath, bytes))) {
        qv::resetError();
        return qv::ok;
    }
    // The raw text is checked before it is parsed, so markup that fails the check builds no tree.
    QV_TRY(xml::XmlDoc::checkMarkup(typesPath->value(), bytes, runElements));
    if (qv::isError(xml::XmlDoc::parse(typesPath->value(), bytes, doc)) ||
        qv::isError(contentTypes->initWithXml(doc))) {
        qv::resetError();
        return qv::ok;
    }
    // Lets go of the tree before the parts are unpacked one after another.
    doc.reset();
    // The parts explainDocument reads: every XML part but the trash.
    for (const zip::ZipArchiveReader::Files& file : files) {
        const PartPathSPtr path = PartPathFactory::create(file.path->value());
        if (TrashDirectory::isTrashPartPath(path) || path->value() == typesPath->value())
            continue;
        ContentTypeSPtr contentType;
        bool isXml = false;
        // The unpacking comes last and only for XML parts, so images and other binary data are not
        // read. A failure ends the check with the counts reached so far.
        if (qv::isError(contentTypes->getContentType(path, contentType)) ||
            qv::isError(ContentTypePart::isXmlPart(contentType, isXml)) ||
            (isXml && qv::isError(reader.uncompress(file.path, bytes)))) {
            qv::resetError();
            return qv::ok;
        }
        if (isXml) {
            // A part is counted after both checks have accepted it.
            QV_TRY(xml::XmlDoc::checkMarkup(path->value(), bytes, runElements));
            QV_TRY(checkPartBeforeMerge(path, contentType, bytes));
            ++xmlParts;
        }
    }
    return qv::ok;
}

qv::ECode OoxmlDocument::checkPartBeforeMerge(const PartPathSPtr&, const ContentTypeSPtr&, const std::string&) {
    return qv::ok;
}

// Replaces the caller's pointer by an XML part with a parsed tree. A part that is not XML, or has
// its tree already, is left as it is, so explainDocument can call this again right before loading.
qv::ECode OoxmlDocument::parseXmlEntry(PartSPtr& part) {
    bool isXml = false;
    QV_TRY(ContentTypePart::isXmlPart(part->contentType(), isXml));
    if (!isXml || orvek::ObjectFactory::isA(part, XmlPartPartial::staticInprocId()))
        return qv::ok;
    xml::XmlDocSPtr doc;
    QV_TRY(PartBase::uncompress(part, doc));
    // The tree stands for the part from now on: its text is not held beside it.
    part->releaseData();
    // The document owns the node, so the element borrows it and holds the document along with it.
    const xml::XmlElementSPtr root =
        xml::XmlElementFactory::create(xmlDocGetRootElement(doc.get()), doc, xml::XmlObject::borrowed);
    XmlPartPartial::Builder xmlBuilder;
    // Source, descriptor, path, type and tree are all that the new part gets; checksum and size of
    // the archive bytes are not carried over.
    xmlBuilder.set_source(source()).set_descriptor(desc::part);
    xmlBuilder.set_path(part->path()).set_contentType(part->contentType()).set_xmlElement(root);
    part = xmlBuilder.finalize();
    return qv::ok;
}

// Links each part to its relationships part and that to the targets. If /a.xml has
// /_rels/a.xml.rels naming /b.xml, the calls are addDependency(rels, a) and addDependency(b,
// rels), so the chain runs from a over its relationships to b.
qv::ECode OoxmlDocument::recordDependencies(const PartsByName& allParts, const PartsByName& unclaimedParts,
                                            const orvek::DependencyManagerSPtr& dependencies) {
    for (const PartsByName::value_type& entry : unclaimedParts) {
        const PartSPtr& part = entry.second;
        PartPathSPtr relsPath;
        QV_TRY(RelationshipPartMixin::getRelationshipPath(part->path(), relsPath));
        // A part without a relationships part adds nothing here; it can still be linked as the
        // target of another one.
        const PartsByName::const_iterator rels = unclaimedParts.find(relsPath->value());
        if (rels == unclaimedParts.end())
            continue;
        const PartSPtr& relsPart = rels->second;
        // The name alone is not trusted: a part in the right place with another content type, or
        // with none, stops the merge.
        if (!relsPart->contentType() ||
            relsPart->contentType()->value() != RelationshipPart::theContentType->value()) {
            const std::string message = qv::withDetails(
                "An relationship part with different type",
                {{"relPart->path()->value().c_str()", relsPart->path()->value()},
                 {"relPart->contentType()->value().c_str()",
                  relsPart->contentType() ? relsPart->contentType()->value() : std::string()}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        QV_TRY(dependencies->addDependency(relsPart, part));

        const std::vector<RelationshipSPtr>* relationships = nullptr;
        QV_TRY(readRelationships(relsPart, relationships));
        for (const RelationshipSPtr& relationship : *relationships) {
            // These have no part as target that could be linked, so they are passed over before
            // the target path is used.
            if (relationship->targetMode() == RelationshipPartial::ETargetMode::external() ||
                relationship->noCheckTarget() || shouldIgnoreRelationship(part, relationship))
                continue;
            const std::string& target = relationship->targetPath()->value();
            const PartsByName::const_iterator found = unclaimedParts.find(target);
            if (found != unclaimedParts.end()) {
                QV_TRY(dependencies->addDependency(found->second, relsPart));
            } else if (!allParts.count(target)) {
                const std::string message = qv::withDetails("there is relationship file that has as a target missing part",
                                                            {{"absoluteTargetPath->value()", target}});
                return QV_FAIL(qv::unexpected, message.c_str());
            }
        }
    }
    return qv::ok;
}

// Parses a relationships part once and keeps the list. The pointer handed out leads into
// relationshipsRead_ and ends with the clearing in explainDocument. A failed read stores nothing.
qv::ECode OoxmlDocument::readRelationships(const PartSPtr& relsPart,
                                           const std::vector<RelationshipSPtr>*& relationships) {
    auto found = relationshipsRead_.find(relsPart);
    if (found == relationshipsRead_.end()) {
        std::vector<RelationshipSPtr> read;
        QV_TRY(RelationshipPart::getRelationships(relsPart, read));
        found = relationshipsRead_.emplace(relsPart, std::move(read)).first;
    }
    relationships = &found->second;
    return qv::ok;
}

// The result has two values in a fixed order, the group of directory collections and then the
// dictionary of single parts, so the same place means the same thing in each input. Both groups
// have the serial contract.
qv::ECode OoxmlDocument::makeDocumentGroup(const orvek::ObjectPartial::ESourceId& source,
                                           const std::vector<orvek::ObjectSPtr>& collections,
                                           const std::vector<orvek::DictionaryPairSPtr>& pairs,
                                           const orvek::DependencyManagerSPtr& dependencies,
                                           const orvek::DescriptorSPtr& descriptor, orvek::ObjectSPtr& result) {
    const orvek::GroupSPtr directories = orvek::Group::Builder()
                                             .set_source(source)
                                             .set_descriptor(desc::ooxmlDirectoryGroup)
                                             .set_contract(orvek::GroupPartial::EContract::serial())
                                             .set_values(collections)
                                             .finalize();
    const orvek::DictionarySPtr dictionary = orvek::DictionaryPartial::Builder()
                                                 .set_source(source)
                                                 .set_descriptor(desc::ooxmlPartDictionary)
                                                 .set_pairs(pairs)
                                                 .set_dependencyManager(dependencies)
                                                 .finalize();
    result = orvek::Group::Builder()
                 .set_source(source)
                 .set_descriptor(descriptor)
                 .set_contract(orvek::GroupPartial::EContract::serial())
                 .set_values({directories, dictionary})
                 .finalize();
    return qv::ok;
}

qv::ECode OoxmlDocument::preprocessObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    // An empty object gives an empty descriptor, which no directory takes for its own, so the call
    // ends in the failure at the bottom.
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    for (const PartDirectorySPtr& directory : directories_) {
        if (!directory->isEntryDescriptor(descriptor))
            continue;
        // Held during the whole rewriting, because preprocessEntry reads the shared remap while
        // another thread may add records to it.
        boost::lock_guard<boost::mutex> lock(remapMutex_);
        QV_TRY(directory->preprocessEntry(object, pathRemap_, result));
        return qv::ok;
    }
    return QV_FAIL(qv::unexpected, nullptr);
}

// Unlike preprocessObject, this accepts an object no directory knows and does nothing, since the
// observer may be told of collections that are not of a directory.
qv::ECode OoxmlDocument::onPrepared(const orvek::ObjectSPtr& merged) {
    const orvek::DescriptorSPtr descriptor = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    for (const PartDirectorySPtr& directory : directories_) {
        if (!directory->isCollectionDescriptor(descriptor))
            continue;
        // Both calls fill the directory's own remap from the parts of this input; the lock is
        // taken afterwards, for the copy into the shared map.
        QV_TRY(directory->addDroppedParts(source(), merged));
        QV_TRY(directory->remapEntries(source(), merged));
        boost::lock_guard<boost::mutex> lock(remapMutex_);
        // Records already in the shared map stay as they are, so a path recorded as dropped before
        // is not given a new place here.
        QV_TRY(directory->addPathsToRemap(pathRemap_));
        return qv::ok;
    }
    return qv::ok;
}

// Assigns the drop path even where a record exists, in contrast to addPathsToRemap. A relationship
// that leads to this path is left out when the relationships are written. Objects that are not
// parts have no path and are ignored.
qv::ECode OoxmlDocument::objectDropped(const orvek::ObjectSPtr& object) {
    if (isPart(object)) {
        boost::lock_guard<boost::mutex> lock(remapMutex_);
        pathRemap_[PartPartial::downcast(object)->path()] = RelationshipPartMixin::dropped;
    }
    return qv::ok;
}

} // namespace ooxml
