// The namespace table: which content types get which table, its prefixes,
// URIs and aliases, and the canonical forms a part of each type is read in.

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

// Parts of both formats and of their shared vocabularies share the package
// table and are read with the canonical prefix and the alias URIs replaced.
TEST(NamespaceTableTest, PackageContentTypesAreCanonicalised) {
    ASSERT_TRUE(gNamespaceManager);
    const auto package = gNamespaceManager->getNamespaceManager(ooxml::ContentTypePart::theContentType);
    ASSERT_TRUE(package);

    lgrtest::LogCapture log;
    for (const char* type : {
             "application/vnd.openxmlformats-package.relationships+xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
             "application/vnd.openxmlformats-officedocument.presentationml.slide+xml",
             // The presentation type as some writers spell it.
             "application/vnd.openxmlformats-officePresentation.presentationml.presentation.main+xml",
             "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
             "application/vnd.ms-word.stylesWithEffects+xml",
             "application/vnd.ms-office.activeX+xml",
         }) {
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

// Each prefix names one URI and each URI one prefix; an unknown prefix or
// URI names nothing.
TEST(NamespaceTableTest, PrefixesAndUrisRoundTrip) {
    const auto package = ooxml::GlobalNamespaceManager::buildOoxmlNamespaceManager();
    const std::pair<const char*, std::string> known[] = {
        {"w", theW},
        {"p", "http://schemas.openxmlformats.org/presentationml/2006/main"},
        {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
        {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
        {"w14", theMs + "/word/2010/wordml"},
        {"dcterms", "http://purl.org/dc/terms/"},
    };
    for (const auto& entry : known) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.second, package->getNamespaceHref(xml::NamespaceName(entry.first)).text());
    }
    for (const auto& entry : package->getMutableNsPrefixMap()) {
        SCOPED_TRACE(entry.second.text());
        EXPECT_EQ(entry.first, package->getNamespaceName(entry.second));
    }
    EXPECT_TRUE(package->getNamespaceHref(xml::NamespaceName("q")).isNil());
    EXPECT_TRUE(package->getNamespaceName(xml::NamespaceHref("urn:unknown")).isNil());
}

// Every alias names a prefix of the table, whose URI is another; the old
// word-processing extension URI reads as the current one, and the chart
// extension keeps the namespace that chart parts carry.
TEST(NamespaceTableTest, AliasesNameTheirCanonicalNamespace) {
    const auto package = ooxml::GlobalNamespaceManager::buildOoxmlNamespaceManager();
    ASSERT_FALSE(package->getMutableNsAliasMap().empty());
    for (const auto& alias : package->getMutableNsAliasMap()) {
        SCOPED_TRACE(alias.first.text());
        const xml::NamespaceHref canonical = package->getNamespaceHref(alias.second);
        ASSERT_FALSE(canonical.isNil());
        EXPECT_EQ(canonical, package->namespaceAliasOrigin(alias.first));
        EXPECT_NE(alias.first.text(), canonical.text());
    }
    EXPECT_EQ(theMs + "/word/2010/wordml",
              package->namespaceAliasOrigin(xml::NamespaceHref(theMs + "/word/2009/2/wordml")).text());
    EXPECT_EQ(theMs + "/drawing/2007/8/2/chart",
              package->namespaceAliasOrigin(
                         xml::NamespaceHref("http://schemas.openxmlformats.org/drawingml/2008/10/chart"))
                  .text());
    EXPECT_TRUE(package->namespaceAliasOrigin(xml::NamespaceHref(theW)).isNil());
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
