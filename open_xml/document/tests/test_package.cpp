/*
 * Builds small Office packages in memory, writes them out as zip archives, and supplies a minimal
 * document format that explains and packs them. A Package gathers parts and relationships through
 * chained calls, and write() turns both maps plus a generated content types part into archive
 * entries. TestPackageDocument explains a whole zip object into a group with its own descriptor
 * and packs groups with that descriptor, leaving other objects to the base class; both directions
 * use the same context object. The free functions at the end look into an explained group or read
 * an archive back.
 */
#include "open_xml/document/tests/test_package.h"

#include "core/error/qverror.h"
#include "open_xml/object/ooxml_metadata.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <set>

namespace packagetest {

namespace {

// The base class is abstract, so explaining needs this concrete type. convertToGroup() reports
// success without touching its argument, so the caller's pointer keeps the value it had.
class TestMetadata : public ooxml::OoxmlMetadata {
public:
    class Builder : public ooxml::OoxmlMetadataPartial::Builder {
    public:
        Builder() : ooxml::OoxmlMetadataPartial::Builder(new TestMetadata) {}
    };
    qv::ECode convertToGroup(orvek::GroupSPtr&) override { return qv::ok; }
};

// Charts are registered by relationship type alone, while packages are registered as a pair with
// the chart content type.
ooxml::UniquePartManagerSPtr makeUniqueParts() {
    const ooxml::UniquePartManagerSPtr manager = boost::make_shared<ooxml::UniquePartManager>();
    const std::string types = theRelationshipTypes;
    manager->registerRelationshipType(ooxml::RelationshipTypeFactory::create(types + "chart"));
    manager->registerPair(ooxml::ContentTypeFactory::create(theChartType),
                          ooxml::RelationshipTypeFactory::create(types + "package"));
    return manager;
}

// Makes text fit for a double-quoted XML attribute. Each input character is looked at once, so the
// ampersand of an inserted entity is not escaped again: a&"b becomes a&amp;&quot;b.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

} // namespace

const orvek::DescriptorSPtr MainThemeDirectory::desc::complex =
    orvek::DescriptorFactory::create("test theme main complex");
const orvek::DescriptorSPtr MainThemeDirectory::desc::item = orvek::DescriptorFactory::create("test theme main item");
const orvek::DescriptorSPtr MainThemeDirectory::desc::set = orvek::DescriptorFactory::create("test theme main set");

MainThemeDirectory::MainThemeDirectory() {
    collectionType_ = CollectionType::singleton();
    complexDescriptor_ = desc::complex;
    itemDescriptor_ = desc::item;
    collectionDescriptor_ = desc::set;
    setPath(ooxml::PartPathFactory::create("/theme/"));
}

// Both the path and the index are ignored: a singleton collection has one item, so every index
// gives the same name.
qv::ECode MainThemeDirectory::itemPathForIndex(const ooxml::PartPathSPtr&, std::size_t, ooxml::PartPathSPtr& out) {
    out = ooxml::PartPathFactory::create("/theme/theme1.xml");
    return qv::ok;
}

const orvek::DescriptorSPtr TestPackageDocument::desc::document = orvek::DescriptorFactory::create("test package");

TestPackageDocument::TestPackageDocument(const std::string& path)
    : ooxml::OoxmlDocument(primitive::LocalPathFactory::create(path)),
      context_(boost::make_shared<ooxml::OoxmlDocumentContext>()) {
    // The list belongs to the base class; filling it in the constructor puts the theme directory
    // in place before a caller can explain or pack.
    directories_.push_back(boost::make_shared<MainThemeDirectory>());
}

qv::ECode TestPackageDocument::setTimeAgency(const orvek::TimeMergeAgencySPtr& agency) {
    // The base goes first; when it fails, the theme descriptor is not registered and the error is
    // passed on.
    QV_TRY(ooxml::OoxmlDocument::setTimeAgency(agency));
    QV_TRY(agency->registerObject(MainThemeDirectory::desc::complex, orvek::ObjectMergeAgency::Predicate()));
    return qv::ok;
}

const ooxml::UniquePartManagerSPtr& TestPackageDocument::uniqueParts() {
    // Built on the first call and then shared by all documents, so the returned reference stays
    // valid after the document that asked for it is gone.
    static const ooxml::UniquePartManagerSPtr manager = makeUniqueParts();
    return manager;
}

qv::ECode TestPackageDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    // Null and anything but a whole zip file are declined with notInterested, before the metadata
    // or the result is touched.
    if (!object || object->descriptor() != zip::ZipDocument::desc::wholeZipFile)
        return QV_FAIL(qv::notInterested, nullptr);
    // No setter is called, so the fields keep their defaults, such as a modified date that is not
    // a date-time.
    TestMetadata::Builder metadata;
    QV_TRY(explainDocument(object, desc::document, metadata, context_, result));
    // Reached only on success: after a failed explain, explained() still returns the group of the
    // last one that worked.
    explained_ = result;
    return qv::ok;
}

qv::ECode TestPackageDocument::packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    if (!object || object->descriptor() != desc::document) {
        QV_TRY(ooxml::OoxmlDocument::packObject(object, result));
        return qv::ok;
    }
    QV_TRY(packDocument(object, uniqueParts(), "docx", context_, result));
    return qv::ok;
}

// Accepts a package by the exact, case-sensitive names of its two mandatory entries, each with a
// leading '/'. The caller's list is filled even when the package is then rejected.
qv::ECode TestPackageDocument::checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) {
    QV_TRY(reader_->getZipFiles(files));
    std::set<std::string> names;
    for (const zip::ZipArchiveReader::Files& file : files)
        names.insert(file.path->value());
    if (!names.count("/[Content_Types].xml") || !names.count("/_rels/.rels"))
        return QV_FAIL(qv::unrecognized, nullptr);
    return qv::ok;
}

Package& Package::xml(const std::string& name, const std::string& text, const std::string& type) {
    // The declaration is put in front here, so the text must start at the root element. A second
    // call with the same name replaces the part.
    parts[name] = {type, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + text};
    return *this;
}

Package& Package::binary(const std::string& name, const std::string& bytes, const std::string& type) {
    parts[name] = {type, bytes};
    return *this;
}

Package& Package::rel(const std::string& source, const Rel& relationship) {
    // Relationships are appended, so their order is kept and a repeated id stays in the list
    // twice.
    rels[source].push_back(relationship);
    return *this;
}

Package& Package::core(const std::string& modified, const std::string& author) {
    xml("/docProps/core.xml",
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dcterms=\"http://purl.org/dc/terms/\"><cp:lastModifiedBy>" +
            author + "</cp:lastModifiedBy><dcterms:modified>" + modified + "</dcterms:modified></cp:coreProperties>",
        "application/vnd.openxmlformats-package.core-properties+xml");
    // Indexing creates an empty list when the package has no relationships yet, so the loop and
    // the later append need no special case.
    std::vector<Rel>& package = rels["/"];
    for (std::size_t i = 0; i < package.size(); ++i) {
        // erase() gets the old i, and the step back lets ++i land on the element that moved into
        // the gap. With rId1, rIdCore, rId2, i goes 1, 0, 1 and meets rId2 next. At index 0 the
        // unsigned value wraps round and ++i brings it back to 0.
        if (package[i].id == "rIdCore")
            package.erase(package.begin() + static_cast<std::ptrdiff_t>(i--));
    }
    return rel("/", {"rIdCore",
                     "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                     "docProps/core.xml"});
}

std::string relationshipsXml(const std::vector<Rel>& relationships) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Rel& r : relationships) {
        // A short type gets the common prefix, so "chart" ends in "/relationships/chart". A type
        // containing "://" is taken whole, which core properties need because their URI lies under
        // another base.
        const std::string type = r.type.find("://") == std::string::npos ? theRelationshipTypes + r.type : r.type;
        text += "<Relationship Id=\"" + r.id + "\" Type=\"" + escape(type) + "\" Target=\"" + escape(r.target) + "\"" +
                (r.external ? " TargetMode=\"External\"" : "") + "/>";
    }
    return text + "</Relationships>";
}

void Package::write(const std::string& path) const {
    // The map sorts entries by name, so "/[Content_Types].xml" comes before "/_rels/.rels", and
    // that before "/main.xml".
    std::map<std::string, std::string> entries;
    std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    for (const auto& part : parts) {
        entries[part.first] = part.second.bytes;
        // Every part gets an Override, which takes precedence over the Default of its extension.
        // Relationships parts are not in this map and rely on the rels Default.
        types += "<Override PartName=\"" + part.first + "\" ContentType=\"" + part.second.contentType + "\"/>";
    }
    // Set after the loop, so the generated text replaces a part added under the same name.
    entries["/[Content_Types].xml"] = types + "</Types>";
    for (const auto& source : rels) {
        const std::string& name = source.first;
        const std::size_t slash = name.rfind('/');
        // The folder "_rels/" goes between the source's folder and its file name:
        // "/word/document.xml" gives "/word/_rels/document.xml.rels". For the package itself, "/",
        // the file name is empty and the result is "/_rels/.rels".
        entries[name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels"] =
            relationshipsXml(source.second);
    }
    ziptest::writeArchive(path, entries);
}

// Returned by value, so a test can change its package without affecting another's.
Package basePackage() {
    Package package;
    package.xml("/main.xml", "<main xmlns=\"urn:test\"><p>base</p></main>")
        .rel("/", {"rId1", "officeDocument", "main.xml"});
    return package;
}

// The group must hold at least two values, the second being the part dictionary; the index is not
// checked.
orvek::DictionarySPtr dictionaryOf(const orvek::ObjectSPtr& group) {
    return orvek::DictionaryPartial::downcast(orvek::GroupPartial::downcast(group)->values()[1]);
}

// Keys carry the prefix "path:", so the name "/main.xml" is looked up as "path:/main.xml". The
// first match wins.
orvek::ObjectSPtr valueOf(const orvek::DictionarySPtr& dictionary, const std::string& name) {
    for (const orvek::DictionaryPairSPtr& pair : dictionary->pairs()) {
        if (pair->key() == "path:" + name)
            return pair->value();
    }
    return orvek::ObjectSPtr();
}

// The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
// After a failed read the loop goes on, and the entry is still added with whatever bytes there
// are.
std::vector<std::pair<std::string, std::string>> readEntries(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    zip::ZipArchiveReader reader;
    EXPECT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(path)));
    for (const std::string& name : ziptest::storedNames(path)) {
        std::string bytes;
        // Stored names have no leading '/', whereas the reader's paths and the returned names do.
        EXPECT_EQ(qv::ok, reader.uncompress(zip::ZipPathFactory::create("/" + name), bytes)) << name;
        entries.emplace_back("/" + name, bytes);
    }
    EXPECT_EQ(qv::ok, reader.close());
    return entries;
}

} // namespace packagetest
