// The namespace table: which content types get which table, and prefixes
// and alias URIs made canonical when a part of each content type is read.

#include "open_xml/part/global_namespace_manager.h"

#include "core/logger/tests/log_capture.h"
#include "core/xml/xml_namespace_manager.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/content_type_part.h"
#include "open_xml/part/tests/part_test_support.h"

#include <libxml/tree.h>

namespace namespace_manager_test {

using ooxml::ContentTypeFactory;
using ooxml::gNamespaceManager;

const char* const thePackageTypes[] = {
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

const std::string theW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string theMs = "http://schemas.microsoft.com/office";

// A part declaring the word-processing namespace under another prefix and
// two Office extensions under their old URIs, read as the given type.
xmlNode* preparedRoot(const std::string& contentType, xml::XmlDocSPtr& doc) {
    doc = ooxmltest::parse("<q:document xmlns:q='" + theW + "' xmlns:w14='" + theMs + "/word/2009/2/wordml' " +
                           "xmlns:c14='http://schemas.openxmlformats.org/drawingml/2008/10/chart'>" +
                           "<q:body w14:paraId='1'/></q:document>");
    EXPECT_EQ(qv::ok, ooxml::PartBase::prepare(ContentTypeFactory::create(contentType), doc));
    return xmlDocGetRootElement(doc.get());
}

std::string declaredOn(xmlNode* root, const char* prefix) {
    const xmlNs* ns = xml::XmlNode::searchNamespace(root, xml::NamespaceName(prefix));
    return ns ? reinterpret_cast<const char*>(ns->href) : "";
}

// Every content type of the package table reads the part with the
// canonical prefix and the alias URIs replaced.
TEST(NamespaceTableTest, EveryPackageContentTypeIsCanonicalised) {
    ASSERT_TRUE(gNamespaceManager);
    const auto package = gNamespaceManager->getNamespaceManager(ooxml::ContentTypePart::theContentType);
    ASSERT_TRUE(package);
    EXPECT_EQ(35u, package->getMutableNsPrefixMap().size());
    EXPECT_EQ(8u, package->getMutableNsAliasMap().size());

    lgrtest::LogCapture log;
    for (const char* type : thePackageTypes) {
        SCOPED_TRACE(type);
        EXPECT_EQ(package, gNamespaceManager->getNamespaceManager(ContentTypeFactory::create(type)));
        xml::XmlDocSPtr doc;
        xmlNode* root = preparedRoot(type, doc);
        ASSERT_TRUE(root && root->ns && root->ns->prefix);
        EXPECT_STREQ("w", reinterpret_cast<const char*>(root->ns->prefix));
        EXPECT_EQ(theMs + "/word/2010/wordml", declaredOn(root, "w14"));
        EXPECT_EQ(theMs + "/drawing/2007/8/2/chart", declaredOn(root, "c14"));
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST(NamespaceTableTest, AliasesNameTheirCanonicalNamespace) {
    const auto package = ooxml::GlobalNamespaceManager::buildOoxmlNamespaceManager();
    const std::pair<std::string, const char*> aliases[] = {
        {theMs + "/drawing/2007/7/7/main", "a14"},
        {"http://schemas.openxmlformats.org/drawingml/2008/10/chart", "c14"},
        {theMs + "/word/2009/2/wordml", "w14"},
        {theMs + "/word/2008/9/16/wordprocessingDrawing", "wp14"},
        {theMs + "/word/2008/6/28/wordprocessingCanvas", "wpc"},
        {theMs + "/word/2008/6/28/wordprocessingGroup", "wpg"},
        {theMs + "/word/2008/6/28/wordprocessingInk", "wpi"},
        {theMs + "/word/2008/6/28/wordprocessingShape", "wps"},
    };
    for (const auto& alias : aliases) {
        SCOPED_TRACE(alias.first);
        const xml::NamespaceHref canonical = package->getNamespaceHref(xml::NamespaceName(alias.second));
        ASSERT_FALSE(canonical.isNil());
        EXPECT_EQ(canonical, package->namespaceAliasOrigin(xml::NamespaceHref(alias.first)));
        EXPECT_NE(alias.first, canonical.text());
    }
    // The chart extension keeps the namespace that chart parts carry.
    EXPECT_EQ(theMs + "/drawing/2007/8/2/chart", package->getNamespaceHref(xml::NamespaceName("c14")).text());
}

TEST(NamespaceTableTest, VmlPlainXmlAndUnknownTypes) {
    const auto vml =
        gNamespaceManager->getNamespaceManager(ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.vmlDrawing"));
    ASSERT_TRUE(vml);
    EXPECT_EQ(4u, vml->getMutableNsPrefixMap().size());
    EXPECT_EQ("urn:schemas-microsoft-com:office:powerpoint", vml->getNamespaceHref(xml::NamespaceName("p")).text());
    EXPECT_EQ("urn:schemas-microsoft-com:office:activation", vml->getNamespaceHref(xml::NamespaceName("oa")).text());

    lgrtest::LogCapture log;
    EXPECT_FALSE(gNamespaceManager->getNamespaceManager(ContentTypeFactory::create("application/xml")));
    EXPECT_TRUE(log.warnings().empty()) << "known, without a table";

    const char* const unknown[] = {
        "image/png",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+XML",
        "text/x\nWarning: forged",
    };
    for (const char* type : unknown) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(gNamespaceManager->getNamespaceManager(ContentTypeFactory::create(type)));
    }
    const std::vector<std::string> warnings = log.warnings();
    ASSERT_EQ(3u, warnings.size());
    EXPECT_EQ("GlobalNamespaceManager::getNamespaceManager unknown content type image/png", warnings[0]);
    EXPECT_EQ("GlobalNamespaceManager::getNamespaceManager unknown content type text/x\\x0aWarning: forged",
              warnings[2]);
}

// A content type without a table: declarations reconciled, prefixes kept.
TEST(NamespaceTableTest, PartsOfOtherTypesKeepTheirPrefixes) {
    for (const char* type : {"application/xml", "image/svg+xml"}) {
        SCOPED_TRACE(type);
        xml::XmlDocSPtr doc = ooxmltest::parse("<q:a xmlns:q='" + theW + "'><q:b xmlns:x='urn:x'><x:c/></q:b></q:a>");
        lgrtest::LogCapture log;
        ASSERT_EQ(qv::ok, ooxml::PartBase::prepare(ContentTypeFactory::create(type), doc));
        xmlNode* root = xmlDocGetRootElement(doc.get());
        EXPECT_STREQ("q", reinterpret_cast<const char*>(root->ns->prefix));
        EXPECT_EQ("urn:x", declaredOn(root, "x")) << "declarations moved to the root";
        EXPECT_FALSE(root->children->nsDef);
    }
}

} // namespace namespace_manager_test
