#ifndef DOVETEL_OPEN_XML_DOCUMENT_TESTS_TEST_PACKAGE_H
#define DOVETEL_OPEN_XML_DOCUMENT_TESTS_TEST_PACKAGE_H

// A package format of the tests' own over the package document, and
// synthetic packages to feed it.

#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/part/unique_part_manager.h"

#include <map>
#include <string>
#include <vector>

namespace orvek {
class Dictionary;
typedef boost::shared_ptr<Dictionary> DictionarySPtr;
} // namespace orvek

namespace packagetest {

const char theRelationshipTypes[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char theChartType[] = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
const char theXmlType[] = "application/test+xml";

// The one directory of the test format: the main theme "/theme/theme1.xml",
// a singleton whose conflicts the newest input decides.
class MainThemeDirectory : public ooxml::PartDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr complex; // "test theme main complex"
        static const orvek::DescriptorSPtr item;    // "test theme main item"
        static const orvek::DescriptorSPtr set;     // "test theme main set"
    };
    MainThemeDirectory();
    qv::ECode itemPathForIndex(const ooxml::PartPathSPtr& path, std::size_t index, ooxml::PartPathSPtr& out) override;
};

// Accepts any package with content types and package relationships; parts
// that conflict are kept whole. Its unique kinds are those of word
// processing: charts, and packages embedded in charts.
class TestPackageDocument : public ooxml::OoxmlDocument {
public:
    struct desc {
        static const orvek::DescriptorSPtr document; // "test package"
    };

    explicit TestPackageDocument(const std::string& path);

    // Also gives the main theme to the newest input.
    [[nodiscard]] qv::ECode setTimeAgency(const orvek::TimeMergeAgencySPtr& agency) override;
    [[nodiscard]] qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;

    // The group of the last explain, the records of the last getOoxmlParts.
    const orvek::ObjectSPtr& explained() const { return explained_; }
    using ooxml::OoxmlDocument::getOoxmlParts;
    using ooxml::OoxmlDocument::cloneUniquelyRelatedParts;

    static const ooxml::UniquePartManagerSPtr& uniqueParts();

protected:
    ooxml::OoxmlDocumentContextSPtr packageContext() const override { return context_; }
    qv::ECode checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) override;
    bool partIsCanonical(const ooxml::PartPathSPtr&, const ooxml::ContentTypeSPtr&) override { return true; }
    qv::ECode registerAgencies(const ooxml::ContentTypeSPtr&, ooxml::PartPartial::Builder&) override { return qv::ok; }
    qv::ECode processPartsDuringDocExplain(const PartsByName&, const orvek::DependencyManagerSPtr&) override {
        return qv::ok;
    }
    bool shouldIgnoreRelationship(const ooxml::PartSPtr&, const ooxml::RelationshipSPtr&) override { return false; }

private:
    ooxml::OoxmlDocumentContextSPtr context_;
    orvek::ObjectSPtr explained_;
};

// One relationship of a synthetic part: the type's last segment (under
// theRelationshipTypes, or a full URI), the target as written, external or not.
struct Rel {
    std::string id;
    std::string type;
    std::string target;
    bool external = false;
};

// A synthetic package: parts by name with content type and bytes, and
// relationships by source part name ("/" for the package).
struct Package {
    struct Entry {
        std::string contentType;
        std::string bytes;
    };
    std::map<std::string, Entry> parts;
    std::map<std::string, std::vector<Rel>> rels;

    // An XML part of theXmlType (or the given type) holding the text.
    Package& xml(const std::string& name, const std::string& text, const std::string& type = theXmlType);
    Package& binary(const std::string& name, const std::string& bytes, const std::string& type);
    Package& rel(const std::string& source, const Rel& relationship);
    // "/docProps/core.xml" with the modified date and author, related from
    // the package (replacing an earlier one).
    Package& core(const std::string& modified, const std::string& author = "Ann");

    // The archive bytes: the parts, the relationships parts and the
    // content types (Defaults for rels, xml and png, Overrides for the rest).
    void write(const std::string& path) const;
};

// The text of a relationships part.
std::string relationshipsXml(const std::vector<Rel>& relationships);

// A small base package: /main.xml related from the package.
Package basePackage();

// The part dictionary of a document group, and the part of that name in it
// (empty when there is none).
orvek::DictionarySPtr dictionaryOf(const orvek::ObjectSPtr& group);
orvek::ObjectSPtr valueOf(const orvek::DictionarySPtr& dictionary, const std::string& name);

// The entries of an archive in stored order, with their bytes.
std::vector<std::pair<std::string, std::string>> readEntries(const std::string& path);

} // namespace packagetest

#endif
