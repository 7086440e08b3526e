/*
 * Turns a merged object tree back into a zip package in a temporary file. The tree is flattened
 * into a map of records keyed by part name, then clones are added for parts that may not be
 * shared, and only then are the archive entries laid out, so each step depends on the map the one
 * before has left. Relationships parts with an owner and the content type list are generated anew
 * from the records. Most XML bodies are serialised inside entry callbacks, so their errors surface
 * while the archive is being written. tempFile_ takes over the new package once the archive is
 * closed.
 */
#include "open_xml/document/ooxml_document.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/primitive/system/temp_local_file.h"
#include "core/xml/string_output_buffer.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/part/content_type_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "open_xml/part/unique_part_manager.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/system/global_thread_pool.h"
#include "zip/archive/add_in_order.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ooxml {

namespace {

// The members are pointers, so PartPath::hasher is passed twice, as the hash and as the equality
// test; the default equality would compare addresses and not paths.
typedef std::unordered_set<PartPathSPtr, PartPath::hasher, PartPath::hasher> PathSet;


// The records in part-name order, so that the same merge writes the same
// package; the package record (empty name) comes first.
std::vector<OoxmlPartSPtr> inNameOrder(const OoxmlDocument::RecordMap& records) {
    std::vector<OoxmlPartSPtr> ordered;
    ordered.reserve(records.size());
    for (const OoxmlDocument::RecordMap::value_type& entry : records)
        ordered.push_back(entry.second);
    // std::sort is not stable, which does no harm as long as each record is keyed by its own path
    // and no two names are equal.
    std::sort(ordered.begin(), ordered.end(), [](const OoxmlPartSPtr& a, const OoxmlPartSPtr& b) {
        return a->path()->value() < b->path()->value();
    });
    return ordered;
}

// Data or an XML tree makes an archive entry. The package record built in getOoxmlParts is given
// neither, only a path and relationships, so it adds to the package without an entry of its own.
bool writesEntry(const OoxmlPartSPtr& record) { return record->exist_data() || record->exist_xmlElement(); }

// Enters a record under its name; a second record of one name would write
// the part twice.
qv::ECode enter(const OoxmlPartSPtr& record, OoxmlDocument::RecordMap& records) {
    // emplace keeps the first record when the name is taken, and the false it returns is what
    // reveals the duplicate.
    if (!records.emplace(record->path(), record).second) {
        const std::string message = qv::withDetails("two parts of the merged package have one name",
                                                    {{"name", record->path()->value()}});
        return QV_FAIL(qv::unexpected, message.c_str());
    }
    return qv::ok;
}

// The relationships that may be written: none to the drop marker or to an
// internal target that the package does not hold.
std::vector<RelationshipSPtr> writableRelationships(const OoxmlPartSPtr& record, const PathSet& written) {
    std::vector<RelationshipSPtr> kept;
    for (const RelationshipSPtr& relationship : record->relationships()) {
        if (!relationship)
            continue;
        // All three conditions must hold before a relationship is left out. An internal one to
        // "/word/media/image1.png" goes when no record writes that name, while an external
        // hyperlink stays although its target is never in the set.
        if (relationship->targetMode() == RelationshipPartial::ETargetMode::internal() &&
            !relationship->noCheckTarget() && !written.count(relationship->targetPath())) {
            // The drop marker is expected to be missing and is passed over silently; any other
            // missing target is logged, because a reference is lost with it.
            if (relationship->targetPath()->value() != RelationshipPartMixin::dropped->value()) {
                LGR_LOG(lgr::Warning) << "relationship " << relationship->id().value() << " of "
                                      << (record->path()->value().empty() ? "/" : record->path()->value())
                                      << " left out: its target " << relationship->targetPath()->value()
                                      << " is not written";
            }
            continue;
        }
        kept.push_back(relationship);
    }
    return kept;
}

// The document's text as it is written into the package.
qv::ECode serialise(const xml::XmlElementSPtr& element, primitive::DataSPtr& bytes) {
    std::string text;
    // Has to come before the conversion, which prints the tree as it stands by then. It works on
    // the node that the record holds, so one document must not be serialised by two tasks at once.
    QV_TRY(xml::XmlNode::promoteNamespaces(element->node()));
    QV_TRY(xml::StringOutputBuffer::convert(element->doc(), text));
    bytes = primitive::DataFactory::create(std::move(text));
    return qv::ok;
}

// An entry whose bytes are already there.
zip::EntryToAdd readyEntry(const PartPathSPtr& name, const primitive::DataSPtr& bytes) {
    // The callback holds its own shared pointer, so the bytes outlive the loop pass that made
    // them. Null bytes give the size 0 and are handed to readerOf as they are.
    return {name, bytes ? bytes->bytes().size() : 0,
            [bytes](primitive::ByteReaderUPtr& reader) {
                reader = primitive::readerOf(bytes);
                return qv::ok;
            }};
}

} // namespace

// result is cleared first and set last, so after a failure the caller is left with an empty result
// and not an earlier package. The document must be owned by a shared pointer, because
// shared_from_this is called on the way.
qv::ECode OoxmlDocument::packDocument(const orvek::ObjectSPtr& merged, const UniquePartManagerSPtr& uniqueParts,
                                      const std::string& extension, const OoxmlDocumentContextSPtr& context,
                                      orvek::ObjectSPtr& result) {
    result.reset();
    if (!context)
        return QV_FAIL(qv::null, "the package has no document context to write with");
    RecordMap records;
    QV_TRY(getOoxmlParts(merged, context, records));
    // Cloning looks up relationship targets in the map, so the map must already hold the parts of
    // both sources, directories and dictionary.
    QV_TRY(cloneUniquelyRelatedParts(uniqueParts, records));
    QV_TRY(updateDuringPackingAfterCloning(records));

    primitive::TempLocalFileSPtr file;
    // The dot is part of the pattern, so extension is given without one: "docx" yields a name
    // ending in ".docx".
    QV_TRY(primitive::TempLocalFile::createByPattern("temp-vorla-file-%%%%%." + extension, file));
    // Replacing the previous package removes it; a failure below drops the
    // new one with `file`.
    tempFile_.reset();

    // Collected once the records are final. A clone entered after this point would be missing from
    // the set, and writableRelationships would leave out the relationships that lead to it.
    PathSet written;
    for (const RecordMap::value_type& entry : records) {
        if (writesEntry(entry.second))
            written.insert(entry.first);
    }
    // A document held by more than one record (a cloned part) is written
    // here, in order, as before; every other one is serialised by the task
    // that deflates its entry, one document per task.
    std::unordered_map<const xmlDoc*, int> holders;
    for (const RecordMap::value_type& entry : records) {
        // Follows the branch order of the loop below, where data wins over the XML tree: a record
        // with both never serialises its document and is not counted. A part and a clone on one
        // xmlDoc give 2, which sends both to immediate serialising.
        if (!entry.second->exist_data() && entry.second->exist_xmlElement())
            ++holders[entry.second->xmlElement()->doc().get()];
    }
    ContentTypePart::TypeMap types;
    // The order of this vector is the order in the archive: each part is followed by its
    // relationships part, and the content type list comes last.
    std::vector<zip::EntryToAdd> entries;
    for (const OoxmlPartSPtr& record : inNameOrder(records)) {
        const PartPathSPtr& name = record->path();
        const bool isPackage = name->value().empty();
        // The package has no name that could be listed, so only named records enter the content
        // type map.
        if (!isPackage && record->exist_contentType())
            types[name] = record->contentType();
        if (record->exist_data()) {
            entries.push_back(readyEntry(name, record->data()));
        } else if (record->exist_xmlElement()) {
            const xml::XmlElementSPtr& element = record->xmlElement();
            // The counting loop has seen each document that gets here, under the same condition,
            // so this lookup finds an existing count and does not insert one.
            if (holders[element->doc().get()] > 1) {
                primitive::DataSPtr bytes;
                QV_TRY(serialise(element, bytes));
                entries.push_back(readyEntry(name, bytes));
            } else {
                // element is captured by value, which keeps the tree alive until the task has run.
                // The size is passed as 0 because the text does not exist yet, and a failure in
                // the callback is returned to the code that reads the entry.
                entries.push_back({name, 0, [element](primitive::ByteReaderUPtr& reader) {
                                       primitive::DataSPtr bytes;
                                       QV_TRY(serialise(element, bytes));
                                       reader = primitive::readerOf(bytes);
                                       return qv::ok;
                                   }});
            }
        }

        if (!record->exist_relationships())
            continue;
        const std::vector<RelationshipSPtr> relationships = writableRelationships(record, written);
        // When nothing is left to write, the part gets neither a relationships part nor a content
        // type for one.
        if (relationships.empty())
            continue;
        // The package path is the starting value and a named part replaces it:
        // "/word/document.xml" leads to "/word/_rels/document.xml.rels".
        PartPathSPtr relsPath = mainRelationshipPath;
        if (!isPackage)
            QV_TRY(RelationshipPartMixin::getRelationshipPath(name, relsPath));
        // A handler made only for this pack call; it is not entered in relationshipHandlers_ and
        // not subscribed to the notifier.
        const boost::shared_ptr<RelationshipPart> handler =
            boost::make_shared<RelationshipPart>(shared_from_this(), relsPath, context);
        orvek::ObjectSPtr packed;
        QV_TRY(handler->pack(relationships, packed));
        primitive::DataSPtr bytes;
        QV_TRY(PartPartial::downcast(packed)->obtainData(bytes));
        entries.push_back(readyEntry(relsPath, bytes));
        types[relsPath] = RelationshipPart::theContentType;
    }

    // Has to wait until the loop is over, since types gains an entry for relationships parts as
    // well as for the records' own parts.
    const ContentTypePartSPtr contentTypes = boost::make_shared<ContentTypePart>(shared_from_this());
    QV_TRY(contentTypes->initWithMap(types));
    xml::XmlDocSPtr doc;
    QV_TRY(contentTypes->generateXml(context->packageOptions().revision, doc));
    std::string bytes;
    QV_TRY(xml::StringOutputBuffer::convert(doc, bytes));
    // The list is added to the entries but not to types: the content type stream does not describe
    // itself.
    entries.push_back(readyEntry(ContentTypePart::thePath, primitive::DataFactory::create(std::move(bytes))));

    zip::ZipArchiveWriter writer;
    QV_TRY(writer.open(file->localPath()));
    // The deferred documents are serialised during this call, so entries and their captured trees
    // must stay as they are until it returns. The fixed entry time keeps the clock out of the
    // archive, so equal content is not made to differ by it.
    QV_TRY(zip::addInOrder(writer, entries, zip::ZipArchiveWriter::theFixedEntryTime(), orvek::gThreadPool,
                           zip::theDeflateHelpers));
    // Closing is checked like any other step, because a zip archive gets its central directory at
    // the end and cannot be read without it.
    QV_TRY(writer.close());

    // From here tempFile_ keeps the file alive. result is built from its path, so it is usable
    // until the next packDocument call resets tempFile_.
    tempFile_ = file;
    result = orvek::FileBinaryPartial::Builder().set_path(file->localPath()).finalize();
    return qv::ok;
}

// Expects a group of exactly two members: the directory group, which may be null, and the part
// dictionary, which may not. Records from both go through enter, so a name that occurs in a
// directory and in the dictionary is an error and neither silently wins.
qv::ECode OoxmlDocument::getOoxmlParts(const orvek::ObjectSPtr& merged, const OoxmlDocumentContextSPtr& context,
                                       RecordMap& records) {
    if (!merged || !orvek::ObjectFactory::isA(merged, orvek::GroupPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    const std::vector<orvek::ObjectSPtr>& members = orvek::GroupPartial::downcast(merged)->values();
    if (members.size() != 2)
        return QV_FAIL(qv::unexpected, nullptr);
    // The result's relationships are made of the inputs' ones, which counted
    // when they were read.
    const xml::LookupReads lookup;

    // Collection i belongs to directory i.
    if (const orvek::ObjectSPtr& directoryGroup = members[0]) {
        if (!orvek::ObjectFactory::isA(directoryGroup, orvek::GroupPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        const std::vector<orvek::ObjectSPtr>& collections = orvek::GroupPartial::downcast(directoryGroup)->values();
        // Fewer collections than directories are accepted; one more would have no directory to
        // read it.
        if (collections.size() > directories_.size())
            return QV_FAIL(qv::unexpected, nullptr);
        for (std::size_t i = 0; i < collections.size(); ++i) {
            const PartDirectorySPtr& directory = directories_[i];
            std::vector<orvek::BlobSPtr> entries;
            std::vector<PartPathSPtr> names;
            // The two lists are parallel: names[k] belongs to entries[k], so both calls must
            // deliver the same number of items in the same order.
            QV_TRY(directory->valuesOfCollection(collections[i], entries));
            QV_TRY(directory->pathsOfCollection(collections[i], names));
            for (std::size_t k = 0; k < entries.size(); ++k) {
                const OoxmlPartSPtr record = boost::make_shared<OoxmlPart>();
                QV_TRY(record->init(entries[k]));
                record->set_path(names[k]);
                if (record->exist_xmlElement()) {
                    // A copy, so that the directory can change the list before it is stored back
                    // in the record.
                    std::vector<RelationshipSPtr> relationships = record->relationships();
                    QV_TRY(directory->saveXmlPartRelEntryPostprocess(names[k], relationships, context,
                                                                     record->xmlElement()));
                    // A record that had no relationships and gained none is left without the
                    // field, and packDocument then skips its relationships step.
                    if (record->exist_relationships() || !relationships.empty())
                        record->set_relationships(relationships);
                }
                QV_TRY(enter(record, records));
            }
        }
    }

    const orvek::ObjectSPtr& dictionary = members[1];
    if (!dictionary)
        return QV_FAIL(qv::unexpected, "the merged package has no part dictionary");
    if (!orvek::ObjectFactory::isA(dictionary, orvek::DictionaryPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    const std::vector<orvek::DictionaryPairSPtr>& pairs = orvek::DictionaryPartial::downcast(dictionary)->pairs();

    // Relationships parts are set aside first, because a part may come before or after its own in
    // the dictionary. The sorted map also lets the leftovers be entered in name order.
    std::map<std::string, PartSPtr> relationshipParts;
    std::vector<PartSPtr> parts;
    for (const orvek::DictionaryPairSPtr& pair : pairs) {
        const orvek::BlobSPtr& value = pair->value();
        if (!value || !orvek::ObjectFactory::isA(value, PartPartial::staticInprocId())) {
            const std::string message = qv::withDetails("a merged package entry is not a part", {{"key", pair->key()}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        const PartSPtr part = PartPartial::downcast(value);
        bool isRels = false;
        QV_TRY(RelationshipPartMixin::isRelationshipPath(part->path(), isRels));
        if (isRels)
            relationshipParts[part->path()->value()] = part;
        else
            parts.push_back(part);
    }
    for (const PartSPtr& part : parts) {
        const OoxmlPartSPtr record = boost::make_shared<OoxmlPart>();
        QV_TRY(record->init(part->path(), part));
        PartPathSPtr relsPath;
        QV_TRY(RelationshipPartMixin::getRelationshipPath(part->path(), relsPath));
        const std::map<std::string, PartSPtr>::iterator rels = relationshipParts.find(relsPath->value());
        if (rels != relationshipParts.end()) {
            QV_TRY(RelationshipPart::getRelationships(rels->second, *record->mutable_relationships()));
            // What has been taken by its part is removed, so whatever remains after this loop has
            // no owner.
            relationshipParts.erase(rels);
        }
        QV_TRY(enter(record, records));
    }

    // The package relationships are taken by name; a relationships part
    // whose part is gone stays a plain part.
    const std::map<std::string, PartSPtr>::iterator package = relationshipParts.find(mainRelationshipPath->value());
    if (package == relationshipParts.end())
        return QV_FAIL(qv::unexpected, "the merged package has no package relationships");
    const OoxmlPartSPtr packageRecord = boost::make_shared<OoxmlPart>();
    // The empty path marks the record as the package itself; packDocument tests for it and
    // inNameOrder puts it first.
    packageRecord->set_path(PartPathFactory::create(std::string()));
    QV_TRY(RelationshipPart::getRelationships(package->second, *packageRecord->mutable_relationships()));
    // Must happen before the loop over the leftovers, which would otherwise enter the package
    // relationships as a plain part besides the one that packDocument generates.
    relationshipParts.erase(package);
    QV_TRY(enter(packageRecord, records));
    for (const std::map<std::string, PartSPtr>::value_type& orphan : relationshipParts) {
        LGR_LOG(lgr::Warning) << "relationships part without its part kept as a plain part: " << orphan.first;
        const OoxmlPartSPtr record = boost::make_shared<OoxmlPart>();
        QV_TRY(record->init(orphan.second->path(), orphan.second));
        QV_TRY(enter(record, records));
    }
    return qv::ok;
}

// Gives each registered relationship a target of its own. The first one to reach a target keeps it
// and every later one is pointed to a fresh clone: if A and B both lead to C, A keeps C and B gets
// a copy. The copies form the next pass, since their relationships may lead to targets that are
// already taken.
qv::ECode OoxmlDocument::cloneUniquelyRelatedParts(const UniquePartManagerSPtr& uniqueParts, RecordMap& records) {
    if (!uniqueParts)
        return qv::ok;
    PathSet seen;
    // Name order decides which relationship keeps the original, so the choice is repeatable.
    // Looping over this vector and not over the map also allows records to grow meanwhile.
    std::vector<OoxmlPartSPtr> pass = inNameOrder(records);
    // Without a cycle every pass goes one relationship deeper, so there are
    // never more passes than records.
    const std::size_t maxPasses = records.size() + 1;
    // The limit was fixed before any clone was added. With 3 records it is 4, so passes 0 to 3 may
    // clone and a clone wanted in pass 4 is reported as a cycle.
    for (std::size_t passes = 0; !pass.empty(); ++passes) {
        std::vector<OoxmlPartSPtr> copies;
        for (const OoxmlPartSPtr& record : pass) {
            // The package record is given no content type, so the package's own relationships are
            // not looked at here.
            if (!record->exist_relationships() || !record->exist_contentType())
                continue;
            std::vector<RelationshipSPtr>& relationships = *record->mutable_relationships();
            for (RelationshipSPtr& relationship : relationships) {
                if (!relationship || !uniqueParts->isRegistered(record->contentType(), relationship->type()))
                    continue;
                if (seen.insert(relationship->targetPath()).second)
                    continue;
                if (passes >= maxPasses) {
                    const std::string message = qv::withDetails(
                        "the unique relationships of the package form a cycle",
                        {{"part", record->path()->value()}, {"target", relationship->targetPath()->value()}});
                    return QV_FAIL(qv::unexpected, message.c_str());
                }
                const RecordMap::const_iterator target = records.find(relationship->targetPath());
                if (target == records.end()) {
                    const std::string message = qv::withDetails("a unique relationship targets a part not written",
                                                                {{"target", relationship->targetPath()->value()}});
                    return QV_FAIL(qv::unexpected, message.c_str());
                }
                OoxmlPartSPtr copy;
                QV_TRY(OoxmlPart::clonePart(target->second, records, copy));
                // Entered at once, so that the next clonePart call gets a map in which this name
                // is already taken.
                records.emplace(copy->path(), copy);
                copies.push_back(copy);
                // Builds a new relationship and swaps the pointer in this record's list; the old
                // object is not altered, so another holder of it keeps its target.
                relationship = RelationshipPartial::Builder(*relationship).set_targetPath(copy->path()).finalize();
            }
        }
        pass.swap(copies);
    }
    return qv::ok;
}

} // namespace ooxml
