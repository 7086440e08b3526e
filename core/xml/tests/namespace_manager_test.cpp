#include "core/logger/tests/log_capture.h"
#include "core/xml/tests/xml_test_support.h"
#include "core/xml/xml_namespace_manager.h"

#include <libxml/tree.h>

#include <map>

namespace namespace_manager_test {

using namespace xml;

// Prefix w is bound to urn:A, a to urn:B; urn:A2 is an alias of w.
class NamespaceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmltest::startUp();
        manager.getMutableNsPrefixMap()[NamespaceName("w")] = NamespaceHref("urn:A");
        manager.getMutableNsPrefixMap()[NamespaceName("a")] = NamespaceHref("urn:B");
        manager.getMutableNsAliasMap()[NamespaceHref("urn:A2")] = NamespaceName("w");
    }
    XmlNamespaceManager manager;
};

TEST_F(NamespaceManagerTest, Lookups) {
    EXPECT_EQ(NamespaceHref("urn:A"), manager.getNamespaceHref(NamespaceName("w")));
    EXPECT_TRUE(manager.getNamespaceHref(NamespaceName("q")).isNil());
    EXPECT_EQ(NamespaceName("a"), manager.getNamespaceName(NamespaceHref("urn:B")));
    EXPECT_TRUE(manager.getNamespaceName(NamespaceHref("urn:B2")).isNil());
    EXPECT_EQ(NamespaceHref("urn:A"), manager.namespaceAliasOrigin(NamespaceHref("urn:A2")));
    EXPECT_TRUE(manager.namespaceAliasOrigin(NamespaceHref("urn:A")).isNil());
    manager.getMutableNsAliasMap()[NamespaceHref("urn:old")] = NamespaceName("gone");
    EXPECT_TRUE(manager.namespaceAliasOrigin(NamespaceHref("urn:old")).isNil());
}

TEST_F(NamespaceManagerTest, DeclarationsOfTheElementBecomeCanonical) {
    struct Row {
        const char* xml;
        const char* normalized;
        std::map<std::string, std::string> renames;
        std::vector<std::string> warnings;
    } rows[] = {
        {"<w:p xmlns:w=\"urn:A\"/>", "<w:p xmlns:w=\"urn:A\"/>", {}, {}},
        {"<ns0:p xmlns:ns0=\"urn:A\" ns0:k=\"1\"/>", "<w:p xmlns:w=\"urn:A\" w:k=\"1\"/>", {{"ns0", "w"}}, {}},
        {"<p xmlns=\"urn:B\"/>", "<a:p xmlns:a=\"urn:B\"/>", {{"", "a"}}, {}},
        {"<w:p xmlns:w=\"urn:A2\"/>", "<w:p xmlns:w=\"urn:A\"/>", {}, {}},
        // An alias under another prefix is renamed too: reading the part
        // again would otherwise rename it then.
        {"<x:p xmlns:x=\"urn:A2\"/>", "<w:p xmlns:w=\"urn:A\"/>", {{"x", "w"}}, {}},
        {"<w:p xmlns:w=\"urn:Z\"/>",
         "<w:p xmlns:w=\"urn:Z\"/>",
         {},
         {"Namespace with prefix 'w' that is in the table has a different href XmlNamespaceManager::normalizePrefixes"
          " can not resolve the problem because the href 'urn:Z' is not in the table"}},
        {"<q:p xmlns:q=\"urn:Z\"/>", "<q:p xmlns:q=\"urn:Z\"/>", {}, {}},
        {"<r><ns0:p xmlns:ns0=\"urn:A\"/></r>", "<r><ns0:p xmlns:ns0=\"urn:A\"/></r>", {}, {}},
        // a is bound to another URI in the table: renamed to the canonical prefix of its URI.
        {"<a:p xmlns:a=\"urn:A\"/>", "<w:p xmlns:w=\"urn:A\"/>", {{"a", "w"}}, {}},
        // Renames that would declare a prefix twice on the element are skipped.
        {"<r xmlns:ns0=\"urn:A\" xmlns:ns1=\"urn:A\"/>",
         "<r xmlns:w=\"urn:A\" xmlns:ns1=\"urn:A\"/>",
         {{"ns0", "w"}},
         {"Namespace with prefix 'ns1' is not renamed to 'w' because the element already declares that prefix"}},
        // A prefix freed by a later rename is taken on the next round, with
        // no warning for the first refusal.
        {"<r xmlns:x=\"urn:A\" xmlns:w=\"urn:B\"/>", "<r xmlns:w=\"urn:A\" xmlns:a=\"urn:B\"/>",
         {{"x", "w"}, {"w", "a"}}, {}},
        {"<r xmlns:ns0=\"urn:A\" xmlns:w=\"urn:Q\"/>",
         "<r xmlns:ns0=\"urn:A\" xmlns:w=\"urn:Q\"/>",
         {},
         {"Namespace with prefix 'ns0' is not renamed to 'w' because the element already declares that prefix",
          "Namespace with prefix 'w' that is in the table has a different href XmlNamespaceManager::normalizePrefixes"
          " can not resolve the problem because the href 'urn:Q' is not in the table"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        XmlDocSPtr doc = xmltest::parse(row.xml);
        NamespaceNameRemap renames;
        lgrtest::LogCapture log;
        ASSERT_EQ(qv::ok, manager.normalizeNodePrefixes(xmltest::root(doc), renames));
        EXPECT_EQ(row.normalized, xmltest::markup(xmltest::root(doc)));
        std::map<std::string, std::string> found;
        for (const auto& rename : renames)
            found[rename.first.text()] = rename.second.text();
        EXPECT_EQ(row.renames, found);
        EXPECT_EQ(row.warnings, log.warnings());
    }
}

} // namespace namespace_manager_test
