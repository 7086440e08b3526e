/*
 * Turns the parts of one package folder into mergeable entries and later turns a merged collection
 * back into part names. loadEntry pairs a part with its relationships and stores the pair in
 * entries_, from which appendEntryCollections builds one dictionary, set or sequence in path
 * order. After the merge, remapEntries and addDroppedParts record in remap_ what became of each
 * source part, and addPathsToRemap hands the records out for preprocessEntry to apply to
 * relationship targets. New names depend on a value's index among those not removed, so the
 * functions that number entries must filter alike.
 */
#include "open_xml/directory/part_directory.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"
#include "open_xml/object/ooxml_metadata.h"
#include "open_xml/object/relationships_blob.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/xml_part.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/object/set.h"
#include "orvek/results/sources_merged_blob.h"

#include <algorithm>
#include <cctype>

namespace ooxml {

// Marks the relationships blob of an entry. Descriptors are compared by identity in this code, so
// this one object has to be shared and not created again.
const orvek::DescriptorSPtr PartDirectory::desc::entryRelationship =
    orvek::DescriptorFactory::create("directory entry relationship");
// Has a slash at both ends because isTrashPartPath compares it with the text of a path's
// directory.
const PartPathSPtr TrashDirectory::directory = PartPathFactory::create("/[trash]/");
const primitive::FileExtensionSPtr TrashDirectory::extension = primitive::FileExtensionFactory::create(".dat");

namespace {

using orvek::BlobSPtr;
using orvek::ObjectFactory;
using orvek::ObjectSPtr;

// The same for every input, so the single entries of different inputs stand under an equal key in
// their dictionaries.
const char theSingletonKey[] = "directory singleton";

// Plain ASCII digits, independent of the locale, so the sort order does not change with the
// environment.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Byte order, except that runs of digits compare by their value:
// image2.png before image10.png.
bool naturalLess(const std::string& a, const std::string& b) {
    // Two positions, because equal numbers can differ in length: 007 and 7 move them by three and
    // by one.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs are compared as numbers just where both sides have a digit. A digit against a
        // letter falls through to the byte comparison.
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            std::size_t startA = i;
            std::size_t startB = j;
            // Skips leading zeros but keeps the last digit, so 000 turns into 0 and not into an
            // empty text.
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            const std::string numberA = a.substr(startA, endA - startA);
            const std::string numberB = b.substr(startB, endB - startB);
            // Without leading zeros the longer number is the larger one: 2 has one digit and 10
            // has two, so 2 comes first. Staying with text means that a run of any length cannot
            // overflow.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            // For equal lengths the byte order of digits is their numeric order.
            if (numberA != numberB)
                return numberA < numberB;
            // Equal numbers: both positions jump over the whole run, zeros included, and the
            // comparison goes on behind it.
            i = endA;
            j = endB;
        } else {
            // As unsigned bytes, so that values above 127 sort after ASCII whether or not char is
            // signed here.
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // One text ended first and is the smaller one: the answer is true when b still has characters
    // left.
    if (i != a.size() || j != b.size())
        return j != b.size();
    // Reached when the texts differ at most in leading zeros. Byte order then decides, so image01
    // comes before image1 and two different names never count as equal.
    return a < b;
}

// The item of an entry: its first member.
qv::ECode firstMember(const BlobSPtr& entry, BlobSPtr& item) {
    // Rejects anything but a complex blob. The member handed out may itself be null, which
    // pathOfEntry checks.
    if (!entry || !ObjectFactory::isA(entry, orvek::ComplexBlobPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    const std::vector<BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(entry)->blobs();
    if (members.empty())
        return QV_FAIL(qv::unexpected, nullptr);
    item = members.front();
    return qv::ok;
}

// The path text of an entry's item; empty when it has none.
std::string entryPathText(const BlobSPtr& entry) {
    // Expects a complex blob, which is what loadEntry and preprocessEntry put into entries_. A
    // first member that is no part gives an empty text, which sorts to the front, instead of an
    // error.
    const std::vector<BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(entry)->blobs();
    if (members.empty() || !members.front() || !ObjectFactory::isA(members.front(), PartPartial::staticInprocId()))
        return std::string();
    const PartPathSPtr path = PartPartial::downcast(members.front())->path();
    return path ? path->value() : std::string();
}

bool isMerged(const ObjectSPtr& value) {
    return value && ObjectFactory::isA(value, orvek::MergedBlobPartial::staticInprocId());
}

// False for null and for a value that did not come out of a merge as a merged blob.
bool isRemoved(const ObjectSPtr& value) {
    return isMerged(value) &&
           orvek::MergedBlobPartial::downcast(value)->detail().action() == orvek::EMergeAction::removed();
}

// The entries of the inputs that a merged value stands for.
std::vector<BlobSPtr> sourcesOf(const BlobSPtr& value) {
    // Asked before isMerged, which would answer with an empty list for a blob that is both kinds.
    if (value && ObjectFactory::isA(value, orvek::SourcesMergedBlobPartial::staticInprocId()))
        return orvek::SourcesMergedBlobPartial::downcast(value)->sources();
    if (isMerged(value))
        return {};
    // A value that is no merged blob is its own single source. Null gives a list with one null in
    // it, so callers test each source.
    return {value};
}

// The merged entry a value stands for.
BlobSPtr entryOf(const BlobSPtr& value) {
    // Unwraps removed values too. Callers that want surviving entries have to filter with
    // isRemoved first.
    return isMerged(value) ? orvek::MergedBlobPartial::downcast(value)->blob() : value;
}

} // namespace

PartDirectory::PartDirectory() = default;

PartDirectory::~PartDirectory() = default;

bool PartDirectory::isEntryPart(const PartSPtr& part) const {
    // A directory without a path claims nothing.
    if (!part || !part->path() || !path_ || !part->path()->isChild(*path_))
        return false;
    // Without a content type the folder alone decides. With one, a neighbour of another type in
    // the same folder is left for another directory.
    return !contentType_ || contentType_->isEqual(part->contentType());
}

bool PartDirectory::isEntryRelationshipPart(const PartSPtr& part) const {
    // Goes by the _rels folder alone. The content type is checked later, in findRelationshipPart.
    return part && part->path() && relationshipPath_ && part->path()->isChild(*relationshipPath_);
}

bool PartDirectory::isEntryDescriptor(const orvek::DescriptorSPtr& descriptor) const {
    // Compares by identity. The null test matters because a directory may have an unset
    // descriptor, which a null argument would otherwise match.
    return descriptor && (descriptor == itemDescriptor_ || descriptor == complexDescriptor_);
}

bool PartDirectory::isCollectionDescriptor(const orvek::DescriptorSPtr& descriptor) const {
    return descriptor && descriptor == collectionDescriptor_;
}

// Sets the folder and its _rels folder together, for example /word/charts and /word/charts/_rels.
// A null path clears both, after which neither parts nor relationship parts are claimed.
void PartDirectory::setPath(const PartPathSPtr& path) {
    path_ = path;
    relationshipPath_ = path ? *path + *_rels : PartPathSPtr();
}

// A null type switches the type test in isEntryPart off.
void PartDirectory::setContentType(const ContentTypeSPtr& contentType) { contentType_ = contentType; }

qv::ECode PartDirectory::findDirectory(const std::vector<PartDirectorySPtr>& directories,
                                       const orvek::DescriptorSPtr& descriptor, std::size_t& index) {
    for (std::size_t i = 0; i < directories.size(); ++i) {
        // Null directories are passed over and a null descriptor matches nothing. index is written
        // just on success.
        if (directories[i] && descriptor && directories[i]->collectionDescriptor_ == descriptor) {
            index = i;
            return qv::ok;
        }
    }
    return QV_FAIL(qv::unexpected, nullptr);
}

// Runs in a fixed order: the hook, the relationships, the checksum, then the insertion. Any
// failing step returns before entries_ changes. The document and the claimed parts are not used by
// this base version.
qv::ECode PartDirectory::loadEntry(const orvek::DocumentSPtr&, const PartSPtr& part, const PartMap& parts,
                                   ClaimedParts&) {
    // Checked before anything is read, so a second part leaves the first entry untouched.
    if (collectionType_ == CollectionType::singleton() && !entries_.empty())
        return QV_FAIL(qv::unexpected, "more than one entry for a singleton directory");
    if (!part)
        return QV_FAIL(qv::null, "no part to load");

    BlobSPtr item;
    RelationshipsBlobSPtr relationships;
    if (ObjectFactory::isA(part, XmlPartPartial::staticInprocId())) {
        // The item descriptor and the checksum are set on a builder started from the part, and the
        // finished item goes into the entry in place of the part.
        XmlPartPartial::Builder builder(*XmlPartPartial::downcast(part));
        const xml::XmlElementSPtr root = builder.build().xmlElement();
        if (!root || !root->node())
            return QV_FAIL(qv::null, "the XML part has no root element");
        // Runs before ids are collected and the checksum is taken, so what a subclass removes here
        // takes no part in comparisons.
        QV_TRY(loadXmlPartEntryPreprocess(part, parts, root));
        builder.set_descriptor(itemDescriptor_);
        std::vector<RelationshipSPtr> list;
        QV_TRY(grabRelationships(part->path(), root, parts, true, relationships, list));
        // Taken after the hooks and the renumbering changed the tree.
        unsigned long long checksum = 0;
        QV_TRY(xml::XmlNode::getChecksum(root->node(), checksum));
        builder.set_crc(checksum);
        item = builder.finalize();
    } else {
        // There is no tree to rewrite, so the ids stay as they are and the part itself becomes the
        // item.
        QV_TRY(grabRelationships(part->path(), parts, true, relationships));
        item = part;
    }

    orvek::ComplexBlob::Builder entry;
    // The source travels from the part to the entry. remapEntries and addDroppedParts use it to
    // pick out the entries of one input.
    entry.set_source(part->source());
    entry.set_descriptor(complexDescriptor_);
    entry.set_properties(orvek::BlobPartial::EProperties(orvek::BlobPartial::EProperties::canonical().value() |
                                                         orvek::BlobPartial::EProperties::preprocess().value()));
    // The order is fixed: item first, relationships second, with a null kept in place when there
    // are none. firstMember reads the first and preprocessEntry insists on exactly two.
    entry.mutable_blobs()->push_back(item);
    entry.mutable_blobs()->push_back(relationships);
    entries_.insert(entry.finalize());
    return qv::ok;
}

qv::ECode PartDirectory::findRelationshipPart(const PartPathSPtr& partPath, const PartMap& parts,
                                              PartSPtr& relsPart) const {
    relsPart.reset();
    PartPathSPtr relsPath;
    QV_TRY(getRelationshipPath(partPath, relsPath));
    // No relationships part is a normal case: the result is ok with relsPart null.
    const auto found = parts.find(relsPath->value());
    if (found == parts.end() || !found->second)
        return qv::ok;
    const PartSPtr& candidate = found->second;
    // A part that sits at the relationships path with another type is an error and is not passed
    // over, since its relationships would otherwise be lost silently.
    if (!RelationshipPart::theContentType->isEqual(candidate->contentType())) {
        const std::string type = candidate->contentType() ? candidate->contentType()->value() : std::string();
        return QV_FAIL(qv::unexpected, qv::withDetails("An relationship part with different type",
                                                       {{"relPart->path()->value().c_str()", logText(relsPath->value())},
                                                        {"relPart->contentType()->value().c_str()", logText(type)}})
                                           .c_str());
    }
    relsPart = candidate;
    return qv::ok;
}

qv::ECode PartDirectory::grabRelationships(const PartPathSPtr& partPath, const PartMap& parts, bool check,
                                           RelationshipsBlobSPtr& out) {
    std::vector<RelationshipSPtr> relationships;
    QV_TRY(grabEntryRelationships(partPath, nullptr, parts, check, out, relationships));
    return qv::ok;
}

qv::ECode PartDirectory::grabRelationships(const PartPathSPtr& partPath, const xml::XmlElementSPtr& root,
                                           const PartMap& parts, bool check, RelationshipsBlobSPtr& out,
                                           std::vector<RelationshipSPtr>& relationships) {
    // Refused here because grabEntryRelationships takes a null root to mean a part without XML and
    // would skip the renumbering without a word.
    if (!root || !root->node())
        return QV_FAIL(qv::null, "no root element to take the relationships of");
    QV_TRY(grabEntryRelationships(partPath, root->node(), parts, check, out, relationships));
    return qv::ok;
}

qv::ECode PartDirectory::grabEntryRelationships(const PartPathSPtr& partPath, xmlNode* root, const PartMap& parts,
                                                bool check, RelationshipsBlobSPtr& out,
                                                std::vector<RelationshipSPtr>& relationships) {
    PartSPtr relsPart;
    QV_TRY(findRelationshipPart(partPath, parts, relsPart));
    // A null blob tells callers that the part has no relationships. The list parameter is left as
    // it came in.
    if (!relsPart) {
        out.reset();
        return qv::ok;
    }
    std::vector<RelationshipSPtr> read;
    QV_TRY(RelationshipPart::getRelationships(relsPart, read));
    // The entry keeps the list; the relationships part's text is not needed again.
    relsPart->releaseData();
    if (root) {
        // The normal form: the same relationships of equal XML parts carry the same ids.
        std::vector<RelationshipId> referenceOrder;
        // The steps depend on each other: the order of references is read from the tree while it
        // has its old ids, the list is normalized to that order, and the resulting map is then
        // applied to the tree. Skipping the last step would leave the tree pointing at ids that
        // the list no longer has.
        QV_TRY(collectRelationshipIdsByReferencePosition(root, referenceOrder));
        RelationshipPart::IdRemap idRemap;
        QV_TRY(RelationshipPart::normalizeRelationships(read, referenceOrder, idRemap, relationships));
        QV_TRY(updateRelationshipIds(idRemap, root));
        // Comes before the target check, so the check sees the list as the subclass left it.
        QV_TRY(loadXmlRelEntryPreprocess(relationships));
    } else {
        // Without a tree there is nothing in which a changed id could be followed up, so the ids
        // are kept as read.
        relationships.swap(read);
    }
    if (check)
        QV_TRY(checkForSelfRels(partPath, relationships, parts));
    out = RelationshipsBlob::Builder()
              .set_source(relsPart->source())
              .set_descriptor(desc::entryRelationship)
              .set_relationships(relationships)
              .finalize();
    return qv::ok;
}

qv::ECode PartDirectory::checkForSelfRels(const PartPathSPtr& partPath,
                                          const std::vector<RelationshipSPtr>& relationships,
                                          const PartMap& parts) const {
    for (const RelationshipSPtr& relationship : relationships) {
        // External targets and relationships flagged as unchecked name nothing that must exist in
        // the package.
        if (!relationship || relationship->noCheckTarget() ||
            relationship->targetMode() != RelationshipPartial::ETargetMode::internal())
            continue;
        const std::string& target = relationship->targetPath()->value();
        const auto found = parts.find(target);
        // An internal target that is not in the package makes the whole load fail.
        if (found == parts.end())
            return QV_FAIL(qv::unexpected,
                           qv::withDetails("can't find target part",
                                           {{"targetStr", logText(target)}, {"partPath->value()", logText(partPath->value())}})
                               .c_str());
        // Asks this directory itself, so with a content type set a target of another type in the
        // same folder passes. The code is reject here, distinct from the unexpected of a missing
        // target.
        if (isEntryPart(found->second))
            return QV_FAIL(qv::reject,
                           qv::withDetails("part in directory has a relationship with another part in the same directory",
                                           {{"partPath->value()", logText(partPath->value())},
                                            {"relationships[i]->targetPath()->value()", logText(target)}})
                               .c_str());
    }
    return qv::ok;
}

qv::ECode PartDirectory::appendEntryCollections(const ESourceId& source, std::vector<ObjectSPtr>& collections,
                                                OoxmlDocumentContextSPtr context) {
    // The entries in part path order, so that the same package always gives
    // the same collection.
    std::vector<BlobSPtr> entries(entries_.begin(), entries_.end());
    // Pairs each entry with its path text, so that the text is built once per entry and not at
    // every comparison.
    std::vector<std::pair<std::string, BlobSPtr>> named;
    for (const BlobSPtr& entry : entries)
        named.emplace_back(entryPathText(entry), entry);
    // Puts chart2.xml before chart10.xml. Entries with equal texts keep the order they had in
    // entries_.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    for (std::size_t i = 0; i < named.size(); ++i)
        entries[i] = named[i].second;

    ObjectSPtr collection;
    QV_TRY(makeEntryCollection(source, entries, context, collection));
    // For a singleton without an entry this appends a null, so each call adds exactly one element
    // to the list.
    collections.push_back(collection);
    return qv::ok;
}

qv::ECode PartDirectory::makeEntryCollection(const ESourceId& source, const std::vector<BlobSPtr>& entries,
                                             OoxmlDocumentContextSPtr, ObjectSPtr& out) {
    orvek::GroupSPtr metadata;
    if (metadata_)
        QV_TRY(metadata_->convertToGroup(metadata));

    if (collectionType_ == CollectionType::singleton()) {
        // An empty singleton gives no collection at all, whereas an empty set or sequence still
        // gives an object without values.
        if (entries.empty()) {
            out.reset();
            return qv::ok;
        }
        // loadEntry has already refused a second entry, so more than one at this point is an
        // internal error.
        if (entries.size() > 1)
            return QV_FAIL(qv::impossible, nullptr);
        orvek::DictionaryPartial::Builder dictionary;
        // The directory's collection descriptor goes on all three container kinds, since
        // findDirectory uses it to lead a collection back to its directory.
        dictionary.set_source(source).set_descriptor(collectionDescriptor_).set_metaData(metadata);
        dictionary.mutable_pairs()->push_back(
            orvek::DictionaryPair::Builder().set_key(theSingletonKey).set_value(entries.front()).finalize());
        out = dictionary.finalize();
    } else if (collectionType_ == CollectionType::set()) {
        orvek::SetPartial::Builder set;
        set.set_source(source)
            .set_descriptor(collectionDescriptor_)
            .set_metaData(metadata)
            .set_type(orvek::SetPartial::EType::completeConsolidation())
            .set_properties(orvek::SetPartial::EProperties::trackable());
        *set.mutable_values() = entries;
        out = set.finalize();
    } else if (collectionType_ == CollectionType::sequence()) {
        orvek::SequencePartial::Builder sequence;
        sequence.set_source(source)
            .set_descriptor(collectionDescriptor_)
            .set_metaData(metadata)
            .set_properties(orvek::SequencePartial::EProperties::trackable());
        *sequence.mutable_values() = entries;
        out = sequence.finalize();
    } else {
        return QV_FAIL(qv::impossible, nullptr);
    }
    return qv::ok;
}

// Hands out a pointer into the merged object, valid as long as that object lives. Meant for sets
// and sequences: a dictionary fails the type test, so callers deal with singletons first.
qv::ECode PartDirectory::collectionValues(const ObjectSPtr& merged, const std::vector<BlobSPtr>*& values) const {
    // Lets a null collection yield an empty list, so callers can loop without testing the pointer.
    static const std::vector<BlobSPtr> none;
    values = &none;
    if (!merged)
        return qv::ok;
    if (collectionType_ == CollectionType::set()) {
        if (!ObjectFactory::isA(merged, orvek::SetPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        values = &orvek::SetPartial::downcast(merged)->values();
    } else {
        if (!ObjectFactory::isA(merged, orvek::SequencePartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        values = &orvek::SequencePartial::downcast(merged)->values();
    }
    return qv::ok;
}

// Called with one source at a time and records where that input's parts end up. Several entries
// merged into one value get the same new path.
qv::ECode PartDirectory::remapEntries(const ESourceId& source, const ObjectSPtr& merged) {
    // Kept for resultPartPathList, which fails until this has been set.
    resultCollection_ = merged;
    std::vector<EntrySources> kept;
    QV_TRY(sourcesOfCollection(merged, kept));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        BlobSPtr item;
        QV_TRY(firstMember(kept[i].first, item));
        PartPathSPtr newPath;
        // i counts surviving values. With A, a removed B and C, C has index 1 and gets the second
        // number, the same as in pathsOfCollection.
        QV_TRY(pathForIndex(item, i, newPath));
        for (const BlobSPtr& entry : kept[i].second) {
            // Entries of other inputs are skipped, because their old paths may be equal to paths
            // of this one.
            if (!entry || entry->source() != source)
                continue;
            BlobSPtr sourceItem;
            QV_TRY(firstMember(entry, sourceItem));
            PartPathSPtr oldPath;
            QV_TRY(pathOfEntry(sourceItem, oldPath));
            QV_TRY(setRemapWithRelationship(oldPath, newPath, remap_));
        }
    }
    return qv::ok;
}

qv::ECode PartDirectory::addDroppedParts(const ESourceId& source, const ObjectSPtr& merged) {
    // A singleton collection carries no removed values, so there is nothing to record.
    if (collectionType_ == CollectionType::singleton())
        return qv::ok;
    const std::vector<BlobSPtr>* values = nullptr;
    QV_TRY(collectionValues(merged, values));
    for (const BlobSPtr& value : *values) {
        if (!isRemoved(value))
            continue;
        for (const BlobSPtr& entry : sourcesOf(value)) {
            if (!entry || entry->source() != source)
                continue;
            BlobSPtr item;
            QV_TRY(firstMember(entry, item));
            PartPathSPtr path;
            QV_TRY(pathOfEntry(item, path));
            // Assignment, so this mark replaces a new path that may already be stored for the same
            // part.
            remap_[path] = dropped;
        }
    }
    return qv::ok;
}

qv::ECode PartDirectory::addPathsToRemap(PathRemap& remap) const {
    // insert keeps a record that is already in the caller's map, so the first one added for a path
    // stays.
    for (const auto& record : remap_)
        remap.insert(record);
    return qv::ok;
}

qv::ECode PartDirectory::sourcesOfCollection(const ObjectSPtr& merged, std::vector<EntrySources>& out) const {
    out.clear();
    if (collectionType_ == CollectionType::singleton()) {
        if (!merged)
            return qv::ok;
        if (!ObjectFactory::isA(merged, orvek::DictionaryPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        const std::vector<orvek::DictionaryPairSPtr>& pairs = orvek::DictionaryPartial::downcast(merged)->pairs();
        if (pairs.empty() || !pairs.front())
            return qv::ok;
        // The single result stands for whatever this directory loaded, so all of entries_ counts
        // as its sources. loadEntry lets in at most one.
        out.emplace_back(pairs.front()->value(), std::vector<BlobSPtr>(entries_.begin(), entries_.end()));
        return qv::ok;
    }
    const std::vector<BlobSPtr>* values = nullptr;
    QV_TRY(collectionValues(merged, values));
    for (const BlobSPtr& value : *values) {
        // Null and removed values are left out here and in valuesOfCollection by the same test.
        // Changing one alone would shift the indexes and give parts different names in the remap
        // and in the result.
        if (value && !isRemoved(value))
            out.emplace_back(entryOf(value), sourcesOf(value));
    }
    return qv::ok;
}

qv::ECode PartDirectory::valuesOfCollection(const ObjectSPtr& merged, std::vector<BlobSPtr>& out) const {
    out.clear();
    if (collectionType_ == CollectionType::singleton()) {
        // More lenient than sourcesOfCollection: a null, another type or a number of pairs other
        // than one gives an empty list and no error.
        if (merged && ObjectFactory::isA(merged, orvek::DictionaryPartial::staticInprocId())) {
            const std::vector<orvek::DictionaryPairSPtr>& pairs = orvek::DictionaryPartial::downcast(merged)->pairs();
            if (pairs.size() == 1 && pairs.front())
                out.push_back(pairs.front()->value());
        }
        return qv::ok;
    }
    const std::vector<BlobSPtr>* values = nullptr;
    QV_TRY(collectionValues(merged, values));
    for (const BlobSPtr& value : *values) {
        if (value && !isRemoved(value))
            out.push_back(entryOf(value));
    }
    return qv::ok;
}

// Unlike valuesOfCollection this also reports removed values, so a position in its result is not
// the index used for naming.
qv::ECode PartDirectory::mergedValuesOfCollection(const ObjectSPtr& merged, std::vector<MergedValue>& out) const {
    out.clear();
    if (collectionType_ == CollectionType::singleton())
        return qv::ok;
    const std::vector<BlobSPtr>* values = nullptr;
    QV_TRY(collectionValues(merged, values));
    out.reserve(values->size());
    for (const BlobSPtr& value : *values) {
        if (!value)
            continue;
        // A plain value counts as unchanged, and so does a merged one whose action is no.
        const bool changed =
            isMerged(value) && orvek::MergedBlobPartial::downcast(value)->detail().action() != orvek::EMergeAction::no();
        out.push_back(MergedValue{entryOf(value), sourcesOf(value), isRemoved(value), changed});
    }
    return qv::ok;
}

qv::ECode PartDirectory::pathsOfCollection(const ObjectSPtr& merged, std::vector<PartPathSPtr>& out) {
    std::vector<BlobSPtr> entries;
    QV_TRY(valuesOfCollection(merged, entries));
    // Sized beforehand and filled by index. If a later entry fails, the rest of the list stays
    // null.
    out.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BlobSPtr item;
        QV_TRY(firstMember(entries[i], item));
        QV_TRY(pathForIndex(item, i, out[i]));
    }
    return qv::ok;
}

qv::ECode PartDirectory::pathForIndex(const BlobSPtr& item, const std::size_t& index, PartPathSPtr& out) {
    PartPathSPtr path;
    // The old path supplies the folder, stem and extension and the index supplies the number:
    // chart7.xml at index 2 becomes chart3.xml.
    QV_TRY(pathOfEntry(item, path));
    QV_TRY(itemPathForIndex(path, index, out));
    return qv::ok;
}

qv::ECode PartDirectory::pathOfEntry(const BlobSPtr& item, PartPathSPtr& out) {
    if (!item || !ObjectFactory::isA(item, PartPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    // A part without a path gives a null result and still returns ok.
    out = PartPartial::downcast(item)->path();
    return qv::ok;
}

qv::ECode PartDirectory::resultPartPathList(std::vector<PartPathSPtr>& out) {
    // Works on the collection stored by remapEntries, so that has to run first.
    if (!resultCollection_)
        return QV_FAIL(qv::null, nullptr);
    std::vector<BlobSPtr> entries;
    QV_TRY(valuesOfCollection(resultCollection_, entries));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BlobSPtr item;
        QV_TRY(firstMember(entries[i], item));
        PartPathSPtr path;
        QV_TRY(pathForIndex(item, i, path));
        // Appends without clearing, so one list can collect the paths of several directories.
        out.push_back(path);
    }
    return qv::ok;
}

// Replaces an entry by one whose relationship targets carry the new part names, both in entries_
// and in the output.
qv::ECode PartDirectory::preprocessEntry(const ObjectSPtr& entry, const PathRemap& remap, ObjectSPtr& out) {
    if (!entry || !ObjectFactory::isA(entry, orvek::ComplexBlobPartial::staticInprocId()) ||
        !entry->descriptor() || entry->descriptor() != complexDescriptor_)
        return QV_FAIL(qv::unexpected, nullptr);
    const orvek::ComplexBlobSPtr complex = orvek::ComplexBlobPartial::downcast(entry);
    const std::vector<BlobSPtr>& members = complex->blobs();
    // Exactly the two members that loadEntry stores. Other shapes are refused, because the rebuilt
    // entry below would lose further members.
    if (members.size() != 2)
        return QV_FAIL(qv::unexpected, nullptr);

    BlobSPtr relationships = members[1];
    // An entry without relationships passes through with its null second member.
    if (relationships) {
        if (!ObjectFactory::isA(relationships, RelationshipsBlobPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        const RelationshipsBlobSPtr blob = RelationshipsBlobPartial::downcast(relationships);
        // Works on a copy of the list, which then goes into a new blob, so the relationships of
        // the old entry stay as they were.
        std::vector<RelationshipSPtr> list = blob->relationships();
        if (!remap.empty()) {
            // Only part names follow the remap; external targets never do.
            for (RelationshipSPtr& relationship : list) {
                if (!relationship || !relationship->targetPath() ||
                    relationship->targetMode() != RelationshipPartial::ETargetMode::internal())
                    continue;
                const auto found = remap.find(relationship->targetPath());
                // A target without a record, or with a null new path, keeps its old name.
                if (found != remap.end() && found->second)
                    relationship = RelationshipPartial::Builder(*relationship).set_targetPath(found->second).finalize();
            }
        }
        relationships = RelationshipsBlob::Builder(*blob).set_relationships(list).finalize();
    }

    // Starts from the old entry, so its source, descriptor and properties carry over and just the
    // members are set anew.
    orvek::ComplexBlob::Builder builder(*complex);
    *builder.mutable_blobs() = {members[0], relationships};
    const orvek::ComplexBlobSPtr renewed = builder.finalize();
    // The old entry has to leave the set when the new one enters, or the directory would hold both
    // and list the same part twice.
    entries_.erase(complex);
    entries_.insert(renewed);
    out = renewed;
    return qv::ok;
}

// A directory that does not take in a singleton's entry answers with an error and leaves both
// objects alone.
qv::ECode PartDirectory::addEntryFromSingleton(ObjectSPtr&, ObjectSPtr&) { return QV_FAIL(qv::unexpected, nullptr); }

// Does nothing by default. A subclass undoes here, on the tree to be written, what its load hook
// took out.
qv::ECode PartDirectory::saveXmlPartRelEntryPostprocess(const PartPathSPtr&, std::vector<RelationshipSPtr>&,
                                                        OoxmlDocumentContextSPtr, xml::XmlElementSPtr) {
    return qv::ok;
}

// Default for directories that need no cleaning. Changes an override makes to the tree go into the
// checksum.
qv::ECode PartDirectory::loadXmlPartEntryPreprocess(const PartSPtr&, const PartMap&, xml::XmlElementSPtr) {
    return qv::ok;
}

// Default for lists that need no change. It is called for XML parts that have a relationships
// part, after their ids have been renumbered.
qv::ECode PartDirectory::loadXmlRelEntryPreprocess(std::vector<RelationshipSPtr>&) { return qv::ok; }

bool TrashDirectory::isTrashPartPath(const PartPathSPtr& path) {
    // Compares the text of the whole directory, so a folder below the trash folder does not match.
    if (!path || path->directory()->value() != directory->value())
        return false;
    if (!path->extension(PartPath::fromLeadingDot)->isEqual(*extension))
        return false;
    const std::string name = path->baseName(PartPath::fromLeadingDot);
    // Exactly four hexadecimal digits, in either case: 00A1.dat matches and 0012a.dat, with five,
    // does not. The cast is needed because isxdigit is undefined for negative values, which a
    // signed char can hold.
    return name.size() == 4 &&
           std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace ooxml
