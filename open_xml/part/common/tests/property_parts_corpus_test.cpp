// Every package of the corpus: its core and extended properties merged with
// themselves come back whole, with the same values.

#include "core/primitive/tests/corpus_folder.h"
#include "open_xml/part/common/app_properties_part.h"
#include "open_xml/part/common/core_properties_part.h"

#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <map>

namespace property_parts_corpus_test {

namespace fs = boost::filesystem;
// Comparing two of these maps checks names and texts but not the order of the children. Children
// with the same qualified name share one entry, in which the last text stays.
typedef std::map<std::string, std::string> Values;

// Directory iteration has no defined order, so the paths are sorted; the packages then run in the
// same sequence each time and a failure is easy to find again.
std::vector<std::string> packages() {
    std::vector<std::string> found;
    for (const char* folder : {"docx", "pptx", "large"}) {
        boost::system::error_code ec;
        // With the error_code overloads a missing folder does not throw: ec is set, the loop body
        // is not entered, and the next folder starts with a fresh ec. An error while advancing
        // ends that folder's listing in the same way.
        for (fs::directory_iterator it(fs::path(dovetel_test::corpusFolder()) / folder, ec), end; !ec && it != end;
             it.increment(ec))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The name is built from the namespace URI, so two documents that use different prefixes for one
// namespace still compare equal. An element without namespace gives "{}name".
std::string nameOf(const xmlNode* node) {
    const char* uri = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
    return "{" + std::string(uri) + "}" + reinterpret_cast<const char*>(node->name);
}

// The root and its children by "{namespace}name", each child with its text.
Values valuesOf(const xml::XmlDocSPtr& doc) {
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The key "root" cannot collide with a child, since the child keys start with a brace.
    Values values{{"root", nameOf(root)}};
    for (xmlNode* node = root->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        // The content is the joined text of the whole subtree: a child holding <x>1</x><y>2</y> is
        // recorded as "12". Nested values are therefore compared too, though not their element
        // names. The returned string is allocated and must be freed.
        xmlChar* content = xmlNodeGetContent(node);
        values[nameOf(node)] = reinterpret_cast<const char*>(content);
        xmlFree(content);
    }
    return values;
}

// The original and the merged text both go through this function, so whatever uncompress changes
// while preparing a part applies to both sides alike. EXPECT is used because ASSERT cannot leave a
// function that returns a value; without a document the result is an empty map, and the failed
// EXPECT has already marked the test.
Values preparedValues(const std::string& path, const ooxml::ContentTypeSPtr& type, const std::string& text) {
    xml::XmlDocSPtr doc;
    EXPECT_EQ(qv::ok, ooxml::PartBase::uncompress(ooxml::PartPathFactory::create(path),
                                                  primitive::DataFactory::create(text), type, doc))
        << ooxmltest::takeMessages();
    return doc ? valuesOf(doc) : Values();
}

TEST(PropertyPartsCorpusTest, EveryPackagesPropertiesMergeWithThemselves) {
    // Without the corpus folder the test is skipped here; otherwise the count at the end would
    // report a failure.
    if (!fs::is_directory(dovetel_test::corpusFolder()))
        GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder() << ", skipping the corpus tests";
    // The unchecked cast relies on this function being passed together with makeCore, which
    // creates exactly that type. The pair for the extended properties works the same way.
    const auto explainCore = [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
        return static_cast<ooxml::CorePropertiesPart&>(handler).explain(part, out);
    };
    const auto makeApp = [](const orvek::DocumentSPtr& document) {
        return boost::make_shared<ooxml::AppPropertiesPart>(document);
    };
    const auto explainApp = [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
        return static_cast<ooxml::AppPropertiesPart&>(handler).explain(part, out);
    };

    int merged = 0;
    for (const std::string& package : packages()) {
        SCOPED_TRACE(package);
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(package))) << ooxmltest::takeMessages();
        for (const bool isCore : {true, false}) {
            const std::string path = isCore ? "/docProps/core.xml" : "/docProps/app.xml";
            SCOPED_TRACE(path);
            std::string text;
            // A package may lack either part, so a failed read moves on to the next one. The count
            // at the end keeps this from hiding a run that skipped nearly everything.
            if (qv::isError(reader.uncompress(zip::ZipPathFactory::create(path), text))) {
                ooxmltest::takeMessages(); // the package has no such part
                continue;
            }
            const ooxml::ContentTypeSPtr type =
                isCore ? ooxml::CorePropertiesPart::theContentType : ooxml::AppPropertiesPart::theContentType;
            // The same text serves as all three inputs of the merge, so there is no difference to
            // resolve and the values must survive.
            const std::string texts[3] = {text, text, text};
            ooxmltest::PartMerge merge;
            if (isCore) {
                // As the package reader does: the input's date goes to the time agency.
                ooxml::CorePropertiesPart reader(ooxmltest::makeDocument(), orvek::TimeMergeAgencySPtr());
                xml::XmlDocSPtr doc;
                ASSERT_EQ(qv::ok, ooxml::PartBase::uncompress(ooxml::PartPathFactory::create(path),
                                                              primitive::DataFactory::create(text), type, doc));
                // This has to run before modifiedDate() is asked below, because it takes the
                // properties over from the document. This handler exists just for that date and
                // gets no agency of its own.
                ASSERT_EQ(qv::ok, reader.initPropertiesFromXml(doc)) << ooxmltest::takeMessages();
                const auto agency = boost::make_shared<orvek::TimeMergeAgency>();
                for (const orvek::ObjectPartial::ESourceId& source :
                     {orvek::ObjectPartial::ESourceId::base(), orvek::ObjectPartial::ESourceId::leg1(),
                      orvek::ObjectPartial::ESourceId::leg2()})
                    agency->setSourceTime(source, reader.modifiedDate());
                // The agency is made anew for each package, so this function is built inside the
                // loop, unlike makeApp. Capturing the shared pointer by value keeps the agency
                // alive, and the handler and mergePart work with the same one.
                const auto makeCore = [agency](const orvek::DocumentSPtr& document) {
                    return boost::make_shared<ooxml::CorePropertiesPart>(document, agency);
                };
                merge = ooxmltest::mergePart(path, type->value(), texts, makeCore, explainCore, agency);
            } else {
                merge = ooxmltest::mergePart(path, type->value(), texts, makeApp, explainApp);
            }
            ASSERT_EQ(qv::ok, merge.code) << merge.report;
            ++merged;

            Values expected = preparedValues(path, type, text);
            Values values = preparedValues(path, type, merge.text);
            if (isCore) {
                // The merge renews the date and counts the revision on.
                const std::string modified = "{http://purl.org/dc/terms/}modified";
                const std::string revision =
                    "{http://schemas.openxmlformats.org/package/2006/metadata/core-properties}revision";
                // The date's value may change but not its presence, so the counts are compared
                // before the entry is removed from both sides.
                EXPECT_EQ(expected.count(modified), values.count(modified));
                expected.erase(modified);
                values.erase(modified);
                // An input revision of "3" is expected as "4". Without a revision in the input
                // none is expected, and one added by the merge would fail the comparison below.
                if (expected.count(revision))
                    expected[revision] = std::to_string(std::stoll(expected[revision]) + 1);
            }
            EXPECT_EQ(expected, values);
        }
        EXPECT_EQ(qv::ok, reader.close());
    }
    // The count is of parts, up to two per package, and at least 101 must have been merged.
    EXPECT_LT(100, merged) << "the corpus holds property parts";
}

} // namespace property_parts_corpus_test
