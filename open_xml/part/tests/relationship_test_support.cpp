/*
 * Builds fixtures in memory: merge options and a context parsed from command-line style strings,
 * parts and documents tagged with the input they stand for, and relationships XML as plain text.
 * The text helpers nest, with relationshipXml output joined and passed to relationshipsXml, while
 * describe goes the other way and flattens parsed relationships into lines a test can compare as
 * one string.
 */
#include "open_xml/part/tests/relationship_test_support.h"

#include "open_xml/configuration/ooxml_merge_configuration.h"
#include "open_xml/part/tests/part_test_support.h"

#include <boost/make_shared.hpp>
#include <boost/program_options.hpp>

namespace ooxmltest {

// The header's extern declarations give these constants external linkage; a const array at
// namespace scope would otherwise be local to this source.
const char theImageType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char theHyperlinkType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
const char theChartType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";

ooxml::MergeOptions packageOptions(const std::vector<std::string>& arguments) {
    namespace po = boost::program_options;
    ooxml::MergeConfiguration group;
    // The parser skips the first entry as the program name, so a placeholder goes there; without
    // it the first real argument would be lost. The pointers borrow from the strings in
    // `arguments`, which outlive the parse.
    std::vector<const char*> argv{"test"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    po::variables_map map;
    // An option that the group does not declare makes run() throw, so a misspelled argument fails
    // the test instead of being ignored.
    po::store(po::command_line_parser(static_cast<int>(argv.size()), argv.data())
                  .options(group.commandLineOptions())
                  .run(),
              map);
    // Hands the stored values to whatever variables or notifiers the options are bound to, so it
    // must come before options() is read.
    po::notify(map);
    return group.options();
}

ooxml::OoxmlDocumentContextSPtr packageContext(const std::vector<std::string>& arguments) {
    return boost::make_shared<ooxml::OoxmlDocumentContext>(packageOptions(arguments));
}

ooxml::PartSPtr makePart(const std::string& path, const std::string& contentType, const std::string& bytes,
                         const orvek::ObjectPartial::ESourceId& source) {
    ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                               .set_source(source)
                               .set_path(ooxml::PartPathFactory::create(path))
                               .set_contentType(ooxml::ContentTypeFactory::create(contentType))
                               .finalize();
    part->presetData(primitive::DataFactory::create(bytes));
    return part;
}

orvek::DocumentSPtr makeDocument(const orvek::ObjectPartial::ESourceId& source,
                                 const orvek::DescriptorManagerSPtr& manager) {
    // Resolves to the overload without arguments, so this is no recursion.
    const orvek::DocumentSPtr document = ooxmltest::makeDocument();
    document->set_source(source);
    document->set_descriptorManager(manager);
    return document;
}

std::string relationshipsXml(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           elements + "</Relationships>";
}

// The values go in unescaped, so a caller must pass text that is already valid inside a
// double-quoted XML attribute.
std::string relationshipXml(const std::string& id, const std::string& type, const std::string& target,
                            const std::string& mode) {
    std::string text = "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"";
    if (!mode.empty())
        text += " TargetMode=\"" + mode + "\"";
    return text + "/>";
}

std::string describe(const std::vector<ooxml::RelationshipSPtr>& relationships) {
    std::string text;
    for (const ooxml::RelationshipSPtr& relationship : relationships) {
        const std::string& type = relationship->type()->value();
        // Keeps what follows the last slash, so theImageType prints as "image". A type without a
        // slash prints whole, because npos + 1 wraps to 0.
        text += relationship->id().value() + " " + type.substr(type.rfind('/') + 1) + " " +
                relationship->targetPath()->value() +
                (relationship->targetMode() == ooxml::RelationshipPartial::ETargetMode::external() ? " external"
                                                                                                   : "") +
                "\n";
    }
    return text;
}

} // namespace ooxmltest
