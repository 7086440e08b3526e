// Third-party packages read and written back unchanged through the package
// document keep their parts, relationships and content types.

#include "open_xml/document/tests/test_package.h"

#include "core/error/qverror.h"
#include "core/primitive/data/data.h"
#include "core/primitive/tests/corpus_folder.h"
#include "core/xml/algorithm/compare.h"
#include "open_xml/part/content_type_part.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/file_binary.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <tuple>

namespace packagetest {

namespace package_corpus_test {

typedef std::map<std::string, std::string> Entries;

// Should a name occur twice, the map keeps the first entry, as its range constructor skips later
// equal keys.
Entries entriesOf(const std::string& path) {
    const auto entries = readEntries(path);
    return Entries(entries.begin(), entries.end());
}

// at() throws for a package without a content types entry, which the test framework reports as a
// failure of the test.
ooxml::ContentTypePartSPtr contentTypesOf(const Entries& entries) {
    const ooxml::ContentTypePartSPtr part = boost::make_shared<ooxml::ContentTypePart>(ooxmltest::makeDocument());
    EXPECT_EQ(qv::ok, part->initWithXml(ooxmltest::parse(entries.at("/[Content_Types].xml"))));
    return part;
}

// A failure is recorded with the part's name and the messages, and the document is still returned,
// possibly null. Callers must test it before use.
xml::XmlDocSPtr parsed(const std::string& name, const std::string& bytes, const ooxml::ContentTypeSPtr& type) {
    primitive::Data::Builder data;
    *data.mutable_bytes() = bytes;
    xml::XmlDocSPtr doc;
    EXPECT_EQ(qv::ok, ooxml::PartBase::uncompress(ooxml::PartPathFactory::create(name), data.finalize(), type, doc))
        << name << " " << ooxmltest::takeMessages();
    return doc;
}

// The id, the type, the target path and whether the target is external. Plain values let two lists
// be compared by content, where the shared pointers would compare by address.
typedef std::tuple<std::string, std::string, std::string, bool> RelationshipRow;

// The path passed on is that of the relationships part itself. Using the same one for both
// packages lets relative targets be resolved alike. The rows keep the order of the list, so a
// changed order counts as a difference.
std::vector<RelationshipRow> relationshipsOf(const std::string& name, const std::string& bytes) {
    std::vector<ooxml::RelationshipSPtr> list;
    const ooxml::PartPathSPtr path = ooxml::PartPathFactory::create(name);
    EXPECT_EQ(qv::ok, ooxml::RelationshipPart::getRelationships(ooxmltest::parse(bytes), path, list)) << name;
    std::vector<RelationshipRow> rows;
    for (const ooxml::RelationshipSPtr& r : list)
        rows.emplace_back(r->id().value(), r->type()->value(), r->targetPath()->value(),
                          r->targetMode() == ooxml::RelationshipPartial::ETargetMode::external());
    return rows;
}

bool isRelationshipsPart(const std::string& name) {
    bool isRels = false;
    EXPECT_EQ(qv::ok, ooxml::RelationshipPartMixin::isRelationshipPath(ooxml::PartPathFactory::create(name), isRels));
    return isRels;
}

// Reads and packs one package, then compares the two archives by name in both directions.
// Relationships are compared as rows, other XML by content and the remaining parts by bytes, since
// the relationships and content types are written anew.
class PackageCorpusTest : public ziptest::ScratchTest {
protected:
    // False, with nothing checked, for a package whose unclaimed parts
    // relate to each other in a cycle: the test format claims no parts in
    // directories (the slides, layouts and masters of a presentation are
    // such a cycle), so the package document refuses it; also for one of
    // the strict form.
    bool roundTrip(const std::string& input) {
        const auto document = boost::make_shared<TestPackageDocument>(input);
        document->set_source(orvek::ObjectPartial::ESourceId::base());
        document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
        orvek::ObjectSPtr whole, group, packed;
        EXPECT_EQ(qv::ok, document->getObject(whole));
        const qv::ECode explained = document->explainObject(whole, group);
        if (explained == qv::inaccessible) {
            // The whole text is compared, so a package refused with this code for another reason
            // is reported as a failure and not passed over as a cycle.
            EXPECT_EQ("there is a circular dependency in the part relationships", ooxmltest::takeMessages());
            return false;
        }
        // A package of the strict form is refused as it is read.
        if (explained == qv::reject) {
            EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find("strict form of Office Open XML"));
            return false;
        }
        EXPECT_EQ(qv::ok, explained) << ooxmltest::takeMessages();
        EXPECT_EQ(qv::ok, document->packObject(group, packed)) << ooxmltest::takeMessages();
        // The failed pack is already recorded above. The result is still true, because false is
        // kept for the two refusals that are expected.
        if (!packed)
            return true;

        const Entries before = entriesOf(input);
        const Entries after = entriesOf(orvek::FileBinaryPartial::downcast(packed)->path()->value());
        // Types are looked up for each archive in its own content types part. The two may list
        // them differently, by extension or by name, as long as a part's resolved type is the
        // same.
        const ooxml::ContentTypePartSPtr typesBefore = contentTypesOf(before);
        const ooxml::ContentTypePartSPtr typesAfter = contentTypesOf(after);

        for (const auto& entry : before) {
            const std::string& name = entry.first;
            SCOPED_TRACE(name);
            // Names ending in a slash are folder entries of the archive, not parts. The content
            // types are left out because their text is regenerated; they are checked through the
            // type of each part.
            if (name == "/[Content_Types].xml" || name.back() == '/')
                continue;
            const auto written = after.find(name);
            if (isRelationshipsPart(name)) {
                // A relationships part without relationships is not written.
                const std::vector<RelationshipRow> rows = relationshipsOf(name, entry.second);
                if (written == after.end())
                    EXPECT_TRUE(rows.empty());
                else
                    EXPECT_EQ(rows, relationshipsOf(name, written->second));
                continue;
            }
            if (written == after.end()) {
                ADD_FAILURE() << "not written";
                continue;
            }
            ooxml::ContentTypeSPtr type, writtenType;
            if (qv::isError(typesBefore->getContentType(ooxml::PartPathFactory::create(name), type)) ||
                qv::isError(typesAfter->getContentType(ooxml::PartPathFactory::create(name), writtenType))) {
                ADD_FAILURE() << ooxmltest::takeMessages();
                continue;
            }
            EXPECT_EQ(type->value(), writtenType->value());
            bool isXml = false;
            EXPECT_EQ(qv::ok, ooxml::ContentTypePart::isXmlPart(type, isXml));
            if (!isXml) {
                // Compared inside EXPECT_TRUE so that a difference does not print the bytes of
                // both parts.
                EXPECT_TRUE(entry.second == written->second);
                continue;
            }
            // Both sides are parsed under the type from the input, which was compared with the
            // written one above. A null document has had its failure recorded in parsed(), so the
            // comparison is just skipped.
            const xml::XmlDocSPtr a = parsed(name, entry.second, type);
            const xml::XmlDocSPtr b = parsed(name, written->second, type);
            if (!a || !b)
                continue;
            EXPECT_EQ(0, xml::Compare::compare(xmlDocGetRootElement(a.get()), xmlDocGetRootElement(b.get()),
                                               xml::Compare::byContent));
        }
        // The other direction: a written name that the input lacks is a failure, which includes a
        // numbered copy of a shared part.
        for (const auto& entry : after)
            EXPECT_EQ(1u, before.count(entry.first)) << entry.first;
        return true;
    }
};

TEST_F(PackageCorpusTest, PackagesComeBackWithTheirPartsAndRelationships) {
    const std::string corpus = ziptest::corpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus folder at " << dovetel_test::corpusFolder();
    std::vector<std::string> inputs;
    for (const char* folder : {"/docx", "/pptx"}) {
        for (const auto& entry : boost::filesystem::directory_iterator(corpus + folder))
            inputs.push_back(entry.path().string());
    }
    // A directory iterator gives no fixed order; sorting makes the runs and their traces follow
    // the same sequence.
    std::sort(inputs.begin(), inputs.end());
    // Counts the packages that were not refused. The check at the end needs more than half: of 10
    // inputs at least 6. Empty folders fail as well, since 0 is not less than 0.
    std::size_t written = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        written += roundTrip(input) ? 1 : 0;
    }
    // Most packages of the corpus have no such cycle.
    EXPECT_LT(inputs.size() / 2, written) << written << " of " << inputs.size();
}

} // namespace

} // namespace packagetest
