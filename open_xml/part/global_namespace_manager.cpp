/*
 * Chooses the table of canonical namespace prefixes that belongs to a part's content type. The
 * constructor builds two tables, one for the package vocabularies and one for VML drawings, and
 * enters them in a map under their content types, with many keys sharing the one package table. A
 * lookup then has three outcomes: a table, an empty pointer for a type that is known to have none,
 * and an empty pointer with a Warning for an unknown type. The map is filled only during
 * construction, which is why the const lookup needs no lock.
 */
#include "open_xml/part/global_namespace_manager.h"

#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "core/xml/xml_namespace_manager.h"
#include "open_xml/object/log_text.h"
#include "open_xml/part/content_type_part.h"

#include <boost/make_shared.hpp>

namespace ooxml {

GlobalNamespaceManagerSPtr gNamespaceManager;

namespace {

// Construction is left to the callback because the constructor reads
// ContentTypePart::theContentType, a static of another translation unit. Building the manager in a
// static initializer here could run before that one is set.
[[maybe_unused]] const bool gGlobalNamespaceManagerRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gNamespaceManager); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gNamespaceManager); });

// The three stems end without a separator, so each use brings its own: "/" after the two http
// stems and ":" after the urn stem. For example, theUrn + ":vml" gives
// "urn:schemas-microsoft-com:vml".
const std::string theEcma = "http://schemas.openxmlformats.org";
const std::string theOffice = "http://schemas.microsoft.com";
const std::string theUrn = "urn:schemas-microsoft-com";

// The URI is an owned string because most entries are concatenated on the spot, and a pointer into
// such a temporary would dangle. The prefix can stay a pointer since the entries pass literals.
struct Prefix {
    const char* prefix;
    std::string href;
};

// Assigns by prefix, so a prefix given twice ends with the later URI, and prefixes already in the
// manager but not in the list stay as they are.
void fill(xml::XmlNamespaceManager& manager, std::initializer_list<Prefix> prefixes) {
    for (const Prefix& entry : prefixes)
        manager.getMutableNsPrefixMap()[xml::NamespaceName(entry.prefix)] = xml::NamespaceHref(entry.href);
}

// The content types that get the package table. They are turned into map keys as whole strings, so
// a part type has to be listed here in full to be found; one that is not listed ends in the
// Warning branch of getNamespaceManager.
const char* const thePackageContentTypes[] = {
    "application/vnd.openxmlformats-package.relationships+xml",
    "application/vnd.openxmlformats-package.core-properties+xml",
    "application/vnd.openxmlformats-officePresentation.presentationml.presentation.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml",
    "application/vnd.openxmlformats-officedocument.themeOverride+xml",
    "application/vnd.openxmlformats-officedocument.theme+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.tags+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.notesMaster+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.handoutMaster+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.comments+xml",
    "application/vnd.openxmlformats-officedocument.extended-properties+xml",
    "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml",
    "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml",
    "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml",
    "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml",
    "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml",
    "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
    "application/vnd.openxmlformats-officedocument.customXmlProperties+xml",
    "application/vnd.openxmlformats-officedocument.custom-properties+xml",
    "application/vnd.ms-word.stylesWithEffects+xml",
    "application/vnd.ms-word.keyMapCustomizations+xml",
    "application/vnd.ms-office.drawingml.diagramDrawing+xml",
    "application/vnd.ms-office.activeX+xml",
};

// VML drawings need a table of their own because the prefix is the key of a table and "p" means
// two things: the presentationml main namespace in package parts, but
// "urn:schemas-microsoft-com:office:powerpoint" in VML.
const char theVmlContentType[] = "application/vnd.openxmlformats-officedocument.vmlDrawing";
const char theXmlContentType[] = "application/xml";

} // namespace

// Makes a new, independent manager on each call and fills two maps that run in opposite
// directions: prefix to URI for the canonical spelling, and alternative URI to prefix for the
// aliases.
xml::XmlNamespaceManagerSPtr GlobalNamespaceManager::buildOoxmlNamespaceManager() {
    const xml::XmlNamespaceManagerSPtr manager = boost::make_shared<xml::XmlNamespaceManager>();
    // One URI per prefix. The Dublin Core and XML Schema instance URIs are written out because
    // none of the three stems fits them.
    fill(*manager, {
        {"a", theEcma + "/drawingml/2006/main"},
        {"a14", theOffice + "/office/drawing/2010/main"},
        {"ax", theOffice + "/office/2006/activeX"},
        {"c", theEcma + "/drawingml/2006/chart"},
        // The namespace that chart parts carry; the other spelling is an alias.
        {"c14", theOffice + "/office/drawing/2007/8/2/chart"},
        {"cdr", theEcma + "/drawingml/2006/chartDrawing"},
        {"cp", theEcma + "/package/2006/metadata/core-properties"},
        {"dc", "http://purl.org/dc/elements/1.1/"},
        {"dgm", theEcma + "/drawingml/2006/diagram"},
        {"dcterms", "http://purl.org/dc/terms/"},
        {"dsp", theOffice + "/office/drawing/2008/diagram"},
        {"lc", theEcma + "/drawingml/2006/lockedCanvas"},
        {"m", theEcma + "/officeDocument/2006/math"},
        {"ma", theOffice + "/office/mac/drawingml/2008/main"},
        {"mc", theEcma + "/markup-compatibility/2006"},
        {"mo", theOffice + "/office/mac/office/2008/main"},
        {"mv", theUrn + ":mac:vml"},
        {"o", theUrn + ":office:office"},
        {"o12", theOffice + "/office/2004/7/core"},
        {"p", theEcma + "/presentationml/2006/main"},
        {"pic", theEcma + "/drawingml/2006/picture"},
        {"r", theEcma + "/officeDocument/2006/relationships"},
        {"sl", theEcma + "/schemaLibrary/2006/main"},
        {"v", theUrn + ":vml"},
        {"w", theEcma + "/wordprocessingml/2006/main"},
        {"w10", theUrn + ":office:word"},
        {"w14", theOffice + "/office/word/2010/wordml"},
        {"wne", theOffice + "/office/word/2006/wordml"},
        {"wp", theEcma + "/drawingml/2006/wordprocessingDrawing"},
        {"wp14", theOffice + "/office/word/2010/wordprocessingDrawing"},
        {"wpc", theOffice + "/office/word/2010/wordprocessingCanvas"},
        {"wpg", theOffice + "/office/word/2010/wordprocessingGroup"},
        {"wpi", theOffice + "/office/word/2010/wordprocessingInk"},
        {"wps", theOffice + "/office/word/2010/wordprocessingShape"},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    });
    // An alias leads from another URI of a vocabulary to its canonical prefix. For example, the
    // "/office/word/2009/2/wordml" URI yields "w14", whose entry in the prefix map is the
    // "/office/word/2010/wordml" URI. Each prefix named here therefore has to exist in the list
    // above, or the alias would lead to a prefix without a canonical URI.
    xml::XmlNamespaceManager::NsAliasMap& aliases = manager->getMutableNsAliasMap();
    const std::pair<std::string, const char*> aliasList[] = {
        {theOffice + "/office/drawing/2007/7/7/main", "a14"},
        {theEcma + "/drawingml/2008/10/chart", "c14"},
        {theOffice + "/office/word/2009/2/wordml", "w14"},
        {theOffice + "/office/word/2008/9/16/wordprocessingDrawing", "wp14"},
        {theOffice + "/office/word/2008/6/28/wordprocessingCanvas", "wpc"},
        {theOffice + "/office/word/2008/6/28/wordprocessingGroup", "wpg"},
        {theOffice + "/office/word/2008/6/28/wordprocessingInk", "wpi"},
        {theOffice + "/office/word/2008/6/28/wordprocessingShape", "wps"},
    };
    for (const auto& alias : aliasList)
        aliases[xml::NamespaceHref(alias.first)] = xml::NamespaceName(alias.second);
    return manager;
}

// Builds the package table once and stores the same pointer under each package type, so a change
// made through one key would show under all of them.
GlobalNamespaceManager::GlobalNamespaceManager() {
    const xml::XmlNamespaceManagerSPtr package = buildOoxmlNamespaceManager();
    const xml::XmlNamespaceManagerSPtr vml = boost::make_shared<xml::XmlNamespaceManager>();
    // "o" and "v" have the same URIs as in the package table, "p" differs and "oa" exists only
    // here. This table is given no aliases.
    fill(*vml, {
        {"o", theUrn + ":office:office"},
        {"oa", theUrn + ":office:activation"},
        {"p", theUrn + ":office:powerpoint"},
        {"v", theUrn + ":vml"},
    });

    // The content types part reports a placeholder as its type, which is entered as well so that
    // asking with that part's contentType() finds a table and logs nothing.
    managers_[ContentTypePart::theContentType] = package;
    for (const char* type : thePackageContentTypes)
        managers_[ContentTypeFactory::create(type)] = package;
    managers_[ContentTypeFactory::create(theVmlContentType)] = vml;
    // The null value is deliberate: the key is present, so the lookup succeeds and returns the
    // empty pointer without the Warning that an absent key causes.
    managers_[ContentTypeFactory::create(theXmlContentType)] = xml::XmlNamespaceManagerSPtr();
}

// Callers have to test the result, since an empty pointer is a regular answer. A table that is
// returned is the shared one and not a copy, so it should be treated as read-only.
xml::XmlNamespaceManagerSPtr GlobalNamespaceManager::getNamespaceManager(const ContentTypeSPtr& contentType) const {
    const auto found = managers_.find(contentType);
    if (found != managers_.end())
        return found->second;
    // Reached only when the key is absent, not when its stored table is null.
    LGR_LOG(lgr::Warning) << "GlobalNamespaceManager::getNamespaceManager unknown content type "
                          << (contentType ? logText(contentType->value()) : std::string());
    return xml::XmlNamespaceManagerSPtr();
}

} // namespace ooxml
