// The word-processing document: the package check, the parts never settled
// as whole files, the dispatch of parts to their handlers, what reading a
// package sets up, packing, and the registry of unshared parts.

#include "docx/docx_document.h"

#include "core/error/qverror.h"
#include "core/notifier/shared_notifier.h"
#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/docx_unique_part_manager.h"
#include "open_xml/document/tests/test_package.h"
#include "open_xml/part/ooxml_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/i_document_observer.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace docx_document_test {

using packagetest::dictionaryOf;
using packagetest::Package;
using packagetest::valueOf;

// Checks DocxDocument on small packages built in code. Some tests write a package to a scratch
// file and read it back through open and explain; others hand bare parts straight to explainPart
// of a document whose file was never written. The outcome is read from the returned group and its
// dictionary, from the document's context, from the number of subscribed observers and from the
// messages that failures leave. The last test needs no document and runs the copying of unshared
// parts on a map of records.
const char theWord[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string theTypes = "application/vnd.openxmlformats-officedocument.";
// Has to stay below theTypes: constants of one source file are initialised in the order they are
// written, and the types further down build on this one in the same way.
const std::string theWordTypes = theTypes + "wordprocessingml.";
const std::string theMainType = theWordTypes + "document.main+xml";
const std::string theSettingsType = theWordTypes + "settings+xml";
const std::string theFontTableType = theWordTypes + "fontTable+xml";
const std::string theCommentsType = theWordTypes + "comments+xml";
const std::string theRelsType = "application/vnd.openxmlformats-package.relationships+xml";

// Declares the w prefix on the root, so the inner text can use w: names without declaring them.
// The inner text is inserted unescaped and has to be well-formed XML already. With "hdr" as the
// root name the result is a w:hdr element.
std::string wordXml(const std::string& root, const std::string& inner) {
    return "<w:" + root + " xmlns:w=\"" + theWord + "\">" + inner + "</w:" + root + ">";
}

// A package with a main document holding one paragraph of the text.
Package wordPackage(const std::string& text = "base") {
    // The text lands inside w:t unescaped, so an ampersand or an angle bracket in it would break
    // the part. The relationship added at the package root is what names word/document.xml as the
    // main document.
    Package package;
    package.xml("/word/document.xml", wordXml("document", "<w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body>"),
                theMainType)
        .rel("/", {"rId1", "officeDocument", "word/document.xml"});
    return package;
}

// The main document with a theme, settings, both notes, numbering and a header.
Package richPackage() {
    // Uses up rId1 to rId6 among the relationships of /word/document.xml. A test that adds more to
    // the same part has to go on from rId7, since ids must be unique within one source part.
    Package package = wordPackage();
    package.xml("/word/theme/theme1.xml", "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>",
                theTypes + "theme+xml")
        .xml("/word/settings.xml", wordXml("settings", ""), theSettingsType)
        .xml("/word/endnotes.xml", wordXml("endnotes", ""), theWordTypes + "endnotes+xml")
        .xml("/word/footnotes.xml", wordXml("footnotes", ""), theWordTypes + "footnotes+xml")
        .xml("/word/numbering.xml", wordXml("numbering", ""), theWordTypes + "numbering+xml")
        .xml("/word/header1.xml", wordXml("hdr", ""), theWordTypes + "header+xml")
        .rel("/word/document.xml", {"rId1", "settings", "settings.xml"})
        .rel("/word/document.xml", {"rId2", "endnotes", "endnotes.xml"})
        .rel("/word/document.xml", {"rId3", "footnotes", "footnotes.xml"})
        .rel("/word/document.xml", {"rId4", "numbering", "numbering.xml"})
        .rel("/word/document.xml", {"rId5", "header", "header1.xml"})
        .rel("/word/document.xml", {"rId6", "theme", "theme/theme1.xml"})
        .core("2021-02-03T04:05:06Z", "Ann");
    return package;
}

// Supplies the documents and the helpers around them. open and openFile give a document its source
// and descriptor manager before it is used, explain takes it from the file to the group of its
// contents, and part and subscribed serve the tests that work without a file.
class DocxDocumentTest : public ziptest::ScratchTest {
protected:
    docx::DocxDocumentSPtr open(const Package& package, const std::string& name = "in.docx",
                                const orvek::ObjectPartial::ESourceId& source = orvek::ObjectPartial::ESourceId::base()) {
        // The package has to be on disk before the document reads it, so it is written first and
        // only the path is passed on.
        const std::string path = scratchPath(name);
        package.write(path);
        return openFile(path, source);
    }

    docx::DocxDocumentSPtr openFile(const std::string& path,
                                    const orvek::ObjectPartial::ESourceId& source = orvek::ObjectPartial::ESourceId::base()) {
        // Nothing is opened in this helper, so tests that only call explainPart can name a file
        // that does not exist. The source decides which parts count as the document's own: with
        // the default, a part made with base() is its own and one made with leg1() belongs to
        // another input.
        const auto document = boost::make_shared<docx::DocxDocument>(primitive::LocalPathFactory::create(path));
        document->set_source(source);
        document->set_descriptorManager(descriptors_);
        return document;
    }

    qv::ECode explain(const docx::DocxDocumentSPtr& document, orvek::ObjectSPtr& group) {
        orvek::ObjectSPtr whole;
        // A failure here is recorded without stopping the helper, and the code of the second step
        // is returned for the caller to check. Tests about broken packages rely on that, as they
        // expect explainObject to fail.
        EXPECT_EQ(qv::ok, document->getObject(whole));
        return document->explainObject(whole, group);
    }

    // A part of the source with that path and content type, holding the bytes.
    static ooxml::PartSPtr part(const std::string& path, const std::string& type,
                                const orvek::ObjectPartial::ESourceId& source) {
        // The builder is given a source, a descriptor, a path and a content type but no data. The
        // dispatch can still choose a row from path and type, while a handler asked to read the
        // part has nothing to read.
        ooxml::PartPartial::Builder builder;
        builder.set_source(source).set_descriptor(ooxml::OoxmlDocument::desc::part);
        builder.set_path(ooxml::PartPathFactory::create(path));
        builder.set_contentType(ooxml::ContentTypeFactory::create(type));
        return builder.finalize();
    }

    static std::size_t subscribed(const docx::DocxDocumentSPtr& document) {
        std::size_t count = 0;
        // Counts by sending a notification whose callback ignores the observer it is given, so no
        // handler does any work. Returning qv::ok for each one lets the dispatch go on to the
        // next.
        EXPECT_EQ(qv::ok, document->notifier()->dispatch(0, [&count](orvek::IDocumentObserver*) {
            ++count;
            return qv::ok;
        }));
        return count;
    }

    // Shared by the documents that one test opens. The test framework builds a new fixture for
    // each test, so nothing registered here carries over to the next one.
    orvek::DescriptorManagerSPtr descriptors_ = boost::make_shared<orvek::DescriptorManager>();
};

// Every row of the dispatch by content type and path: what a part of the
// document's own input answers, and whether a part of another input (the
// base document making the handler of a part only a leg has) gets a handler.
TEST_F(DocxDocumentTest, DispatchTableRowByRow) {
    // How to read the own column: qv::null means that a handler was made and then found no bytes,
    // qv::unexpected that the path and type do not go together, and qv::unable that no merge rule
    // exists. The last two go with handler being false. The comments rows also have false there,
    // though their answer is qv::ok. Several paths appear twice with different types, as neither
    // path nor type alone decides the row.
    const struct {
        const char* path;
        std::string type;
        qv::ECode own;        // answer for the document's own part
        bool handler;         // a handler is made for another input's part
    } rows[] = {
        {"/docProps/app.xml", theTypes + "extended-properties+xml", qv::ok, true},
        {"/docProps/other.xml", theTypes + "extended-properties+xml", qv::unexpected, false},
        {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml", qv::ok, true},
        {"/docProps/core2.xml", "application/vnd.openxmlformats-package.core-properties+xml", qv::unexpected, false},
        {"/word/comments.xml", theCommentsType, qv::ok, false},
        {"/word/comments2.xml", theCommentsType, qv::unexpected, false},
        {"/word/commentsExtended.xml", theWordTypes + "commentsExtended+xml", qv::ok, false},
        {"/word/commentsIds.xml", theWordTypes + "commentsIds+xml", qv::ok, false},
        {"/word/commentsExtensible.xml", theWordTypes + "commentsExtensible+xml", qv::ok, false},
        {"/word/document.xml", theMainType, qv::null, true},
        {"/word/main.xml", theMainType, qv::unexpected, false},
        {"/word/drawings/drawing1.xml", theTypes + "drawingml.chartshapes+xml", qv::ok, true},
        {"/word/endnotes.xml", theWordTypes + "endnotes+xml", qv::null, true},
        {"/word/glossary/endnotes.xml", theWordTypes + "endnotes+xml", qv::unexpected, false},
        {"/word/fontTable.xml", theFontTableType, qv::null, true},
        {"/word/fontTable.xml", "application/xml", qv::unexpected, false},
        {"/word/footnotes.xml", theWordTypes + "footnotes+xml", qv::null, true},
        {"/word/glossary/footnotes.xml", theWordTypes + "footnotes+xml", qv::unexpected, false},
        {"/word/footer1.xml", theWordTypes + "footer+xml", qv::null, true},
        {"/word/header1.xml", theWordTypes + "header+xml", qv::null, true},
        {"/word/_rels/document.xml.rels", theRelsType, qv::ok, true},
        {"/word/numbering.xml", theWordTypes + "numbering+xml", qv::null, true},
        {"/word/glossary/numbering.xml", theWordTypes + "numbering+xml", qv::null, true},
        {"/word/theme2.xml", theTypes + "theme+xml", qv::ok, true},
        {"/word/glossary/document.xml", theWordTypes + "document.glossary+xml", qv::null, true},
        {"/word/glossary/settings.xml", theSettingsType, qv::ok, true},
        {"/word/glossary/settings.xml", theWordTypes + "webSettings+xml", qv::unexpected, false},
        {"/word/glossary/fontTable.xml", theFontTableType, qv::null, true},
        {"/word/settings.xml", theSettingsType, qv::ok, true},
        {"/word/settings.xml", theFontTableType, qv::unexpected, false},
        {"/word/webSettings.xml", theWordTypes + "webSettings+xml", qv::null, true},
        {"/word/glossary/webSettings.xml", theWordTypes + "webSettings+xml", qv::unable, false},
        {"/word/styles.xml", theWordTypes + "styles+xml", qv::null, true},
        {"/word/stylesWithEffects.xml", "application/vnd.ms-word.stylesWithEffects+xml", qv::null, true},
        {"/docProps/custom.xml", theTypes + "custom-properties+xml", qv::unable, false},
    };
    for (const auto& row : rows) {
        // Adds path and type to each failure message; without it a failure in the loop would not
        // tell which row it came from.
        SCOPED_TRACE(std::string(row.path) + " " + row.type);
        // Another input's part: the handler that will pack the merged part.
        const docx::DocxDocumentSPtr base = openFile(scratchPath("none.docx"));
        // Starts out as a real object, not null, so that the two outcomes can be told apart: a
        // part that is emptied turns it into null, and one that is left alone keeps this very
        // pointer.
        orvek::ObjectSPtr out = orvek::SetPartial::Builder().finalize();
        const orvek::ObjectSPtr before = out;
        const qv::ECode detected =
            base->explainPart(part(row.path, row.type, orvek::ObjectPartial::ESourceId::leg1()), out);
        // A path and type that do not match are refused whichever input the part comes from, so
        // these rows expect the same code here and again for the own part below.
        if (row.own == qv::unexpected) {
            ziptest::expectFailure(qv::unexpected, detected);
        } else {
            // Covers the qv::null and qv::unable rows too: for another input's part the bytes are
            // not read and a missing merge rule is no error, so the answer is qv::ok.
            EXPECT_EQ(qv::ok, detected) << ooxmltest::takeMessages();
            // The comments and their companions are emptied, other parts left.
            const bool comments = row.type.find("wordprocessingml.comments") != std::string::npos;
            EXPECT_EQ(comments ? orvek::ObjectSPtr() : before, out) << "nothing explained";
        }
        // A header or footer handler brings its style observer.
        const bool story = row.type == theWordTypes + "header+xml" || row.type == theWordTypes + "footer+xml";
        // The document is new for each row, so the count starts from zero. A header row gives 2, a
        // styles row 1, and a row without a handler 0, which also shows that a refused part leaves
        // no observer behind.
        EXPECT_EQ(row.handler ? (story ? 2u : 1u) : 0u, subscribed(base));

        // The document's own part. A handler is given a part without bytes
        // here, which it cannot read (qv::null).
        if (row.own == qv::ok)
            continue;
        // Same document, path and type as before; only the source changes, from leg1 to base, and
        // that makes the part the document's own. Rows marked qv::ok have already moved on to the
        // next row.
        const qv::ECode own = base->explainPart(part(row.path, row.type, orvek::ObjectPartial::ESourceId::base()), out);
        if (row.own == qv::unable) {
            // Named in a user's words where the kind is known, else by path.
            const std::string what = row.type == theTypes + "custom-properties+xml"
                                         ? "the custom document properties (" + std::string(row.path) + ")"
                                         : "the part " + std::string(row.path);
            // Two messages are expected: one with the path and content type, and one worded for
            // the user. For the glossary's web settings the second one speaks of "the part
            // /word/glossary/webSettings.xml".
            ziptest::expectFailure(qv::unable, own,
                                   {"unknown open xml part: part->path()->value() = " + std::string(row.path) +
                                        ", part->contentType()->value().c_str() = " + row.type,
                                    "both legs changed " + what + " differently, and no merge rule exists for that part"});
        } else {
            // Takes the rows left over, qv::null and qv::unexpected, and checks the code alone.
            ziptest::expectFailure(row.own, own);
        }
    }
}

TEST_F(DocxDocumentTest, HandlersKeptForLaterParts) {
    // No file is written under this name; the parts below go straight to explainPart. They are
    // leg1 parts in a base document, so handlers are made and kept without any bytes being read.
    const docx::DocxDocumentSPtr base = openFile(scratchPath("none.docx"));
    const auto leg1 = orvek::ObjectPartial::ESourceId::leg1();
    orvek::ObjectSPtr out;
    const ooxml::PartPathSPtr relsPath = ooxml::PartPathFactory::create("/word/_rels/document.xml.rels");
    // Checked before any part is dispatched, so that the handler found afterwards must come from
    // the call that follows.
    EXPECT_FALSE(base->relationshipHandler(relsPath));
    ASSERT_EQ(qv::ok, base->explainPart(part(relsPath->value(), theRelsType, leg1), out));
    // Holding this pointer keeps the first handler alive. The comparison with its successor
    // further down is therefore between two live objects and cannot be misled by a reused address.
    const ooxml::RelationshipPartSPtr first = base->relationshipHandler(relsPath);
    ASSERT_TRUE(first);
    EXPECT_EQ(relsPath->value(), first->path()->value());
    // A second relationships part of that path replaces the first handler,
    // which stays subscribed.
    ASSERT_EQ(qv::ok, base->explainPart(part(relsPath->value(), theRelsType, leg1), out));
    EXPECT_NE(first, base->relationshipHandler(relsPath));
    // The lookup goes by the path of the relationships part itself, so a handler for the main
    // document's relationships does not answer for those of a header.
    EXPECT_FALSE(base->relationshipHandler(ooxml::PartPathFactory::create("/word/_rels/header1.xml.rels")));

    ASSERT_EQ(qv::ok, base->explainPart(part("/word/drawings/d1.xml", theTypes + "drawingml.chartshapes+xml", leg1), out));
    ASSERT_EQ(qv::ok, base->explainPart(part("/word/t.xml", theTypes + "theme+xml", leg1), out));
    // Chart drawings and themes go into one list in the order they are reached: the drawing came
    // first and is at index 0, the theme at index 1. The size is asserted first because the next
    // line indexes into the list.
    ASSERT_EQ(2u, base->drawingAndThemeHandlers().size());
    EXPECT_EQ("/word/drawings/d1.xml", base->drawingAndThemeHandlers()[0]->path()->value());

    // The core properties get one handler, however often they are reached.
    const std::string core = "application/vnd.openxmlformats-package.core-properties+xml";
    ASSERT_EQ(qv::ok, base->explainPart(part("/docProps/core.xml", core, leg1), out));
    ASSERT_EQ(qv::ok, base->explainPart(part("/docProps/core.xml", core, leg1), out));
    // Two relationship handlers, as the replaced one still counts, plus one for the drawing, one
    // for the theme and one for the core properties make 5. A second core properties handler would
    // make it 6.
    EXPECT_EQ(5u, subscribed(base));
}

// Reading a package: the main theme found through the main document's
// relationships, settings ordered before both notes parts and numbering
// before the header, the shapetype set built, the metadata taken from the
// core properties with the revision label.
TEST_F(DocxDocumentTest, ReadingAPackageSetsUpTheDocument) {
    const docx::DocxDocumentSPtr document = open(richPackage());
    // The label is set before the package is explained and has spaces around it on purpose: the
    // author expected at the end is "Ann R1", with a single space between the name and the trimmed
    // label.
    ASSERT_EQ(qv::ok, document->setDocumentRevision(" R1 "));
    // Preset to an object, so that finding null after the call proves that getMetadata cleared it.
    // The call itself succeeds even though there is no metadata yet.
    orvek::ObjectSPtr metadata = orvek::SetPartial::Builder().finalize();
    ASSERT_EQ(qv::ok, document->getMetadata(metadata));
    EXPECT_FALSE(metadata) << "none before the whole file is explained";

    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, explain(document, group)) << ooxmltest::takeMessages();
    EXPECT_EQ(docx::DocxDocument::desc::docxGroup, group->descriptor());
    ASSERT_TRUE(document->context()->mainThemePath());
    // The relationship in the package says "theme/theme1.xml", which is relative to the folder of
    // /word/document.xml; the context holds the resolved absolute path.
    EXPECT_EQ("/word/theme/theme1.xml", document->context()->mainThemePath()->value());

    const orvek::DictionarySPtr dictionary = dictionaryOf(group);
    const orvek::DependencyManagerSPtr& links = dictionary->dependencyManager();
    // The dependency manager is asked about the very objects stored in the dictionary, so they are
    // fetched from there and not built anew.
    const orvek::ObjectSPtr settings = valueOf(dictionary, "/word/settings.xml");
    const orvek::ObjectSPtr numbering = valueOf(dictionary, "/word/numbering.xml");
    ASSERT_TRUE(settings && numbering);
    // Maps an object to those that have to wait for it. Settings must therefore be a key with both
    // notes parts in its set, and numbering a key with the header in its set.
    const auto& dependers = links->getDependers();
    for (const char* notes : {"/word/endnotes.xml", "/word/footnotes.xml"}) {
        SCOPED_TRACE(notes);
        // Asserted because at() throws when the key is missing; this way a missing dependency
        // shows up as a plain test failure.
        ASSERT_TRUE(dependers.count(settings));
        EXPECT_TRUE(dependers.at(settings).count(valueOf(dictionary, notes)));
    }
    ASSERT_TRUE(dependers.count(numbering));
    EXPECT_TRUE(dependers.at(numbering).count(valueOf(dictionary, "/word/header1.xml")));
    // An order exists only while the links form no cycle, so a new dependency between parts has to
    // keep this true.
    EXPECT_FALSE(links->hasCircular());

    const orvek::SetSPtr& shapetypes = document->shapetypeSet();
    // The set is there even though none of the parts in this package holds a shapetype, so code
    // that uses it can count on a set and not on null.
    ASSERT_TRUE(shapetypes);
    EXPECT_EQ(docx::DocxDocument::desc::docxShapetypeSet, shapetypes->descriptor());
    EXPECT_EQ(orvek::SetPartial::EType::completeConsolidation(), shapetypes->type());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::base(), shapetypes->source());

    // The same call as at the start of the test, now after the whole file has been explained,
    // which is what makes the metadata available.
    ASSERT_EQ(qv::ok, document->getMetadata(metadata));
    ASSERT_TRUE(metadata);
    std::string author;
    ASSERT_EQ(qv::ok, boost::static_pointer_cast<docx::DocxMetadata>(metadata)->authorString(author));
    EXPECT_EQ("Ann R1", author);
    // The package says "2021-02-03T04:05:06Z"; the mark date is the same time without the closing
    // Z.
    EXPECT_EQ("2021-02-03T04:05:06", boost::static_pointer_cast<docx::DocxMetadata>(metadata)->markDate());
}

// Every input parses its main document while the package is read, side by
// side with the others; the document's handler explains that parse instead
// of parsing again, and takes it only once.
TEST_F(DocxDocumentTest, MainDocumentParsedOnceInEveryInput) {
    const std::string path = "/word/document.xml";
    // The same package is opened as base, first leg and second leg, as the parse has to be kept
    // whichever role the input plays.
    for (const auto& source : {orvek::ObjectPartial::ESourceId::base(), orvek::ObjectPartial::ESourceId::leg1(),
                               orvek::ObjectPartial::ESourceId::leg2()}) {
        SCOPED_TRACE(source.value());
        const docx::DocxDocumentSPtr document = open(wordPackage(), "in.docx", source);
        orvek::ObjectSPtr group;
        ASSERT_EQ(qv::ok, explain(document, group)) << ooxmltest::takeMessages();
        // The group exists but the main document part has not been explained yet, so a parse found
        // here was made while the package was read.
        const xml::XmlDocSPtr kept = document->context()->takeParsedPart(path);
        ASSERT_TRUE(kept);
        // Taking a parse removes it from the context. It has to go back, or the handler would find
        // none and the identity check below could not hold.
        document->context()->keepParsedPart(path, kept);

        orvek::ObjectSPtr explained;
        ASSERT_EQ(qv::ok, document->explainObject(valueOf(dictionaryOf(group), path), explained))
            << ooxmltest::takeMessages();
        const orvek::GroupSPtr parts = orvek::GroupPartial::downcast(explained);
        // The size is checked before the index is used: the main document is explained into three
        // values, and the body is the one at index 1.
        ASSERT_TRUE(parts && parts->values().size() == 3u);
        const orvek::XmlBlobSPtr body = orvek::XmlBlobPartial::downcast(parts->values()[1]);
        ASSERT_TRUE(body && body->xmlElement());
        // Compares the document objects themselves, not their content. A second parse of the same
        // bytes would be equal in text but would be another object, and would fail here.
        EXPECT_EQ(kept, body->xmlElement()->doc());
        // The handler has taken the parse by now, so a second attempt finds nothing under that
        // path.
        EXPECT_FALSE(document->context()->takeParsedPart(path));
    }
}

TEST_F(DocxDocumentTest, WithoutDocumentRelationshipsThereIsNoMainTheme) {
    Package package = wordPackage();
    // No last modifier: the unknown author.
    package.core("2021-02-03T04:05:06Z", "");
    const docx::DocxDocumentSPtr document = open(package);
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, explain(document, group)) << ooxmltest::takeMessages();
    // The main theme is looked up through the relationships of the main document. This package has
    // only the one at its root, so the path stays unset, and explaining still succeeds.
    EXPECT_FALSE(document->context()->mainThemePath());
    ASSERT_TRUE(document->shapetypeSet());
    // The set exists but holds nothing; a missing theme or missing relationships do not leave it
    // null.
    EXPECT_TRUE(document->shapetypeSet()->values().empty());

    orvek::ObjectSPtr metadata;
    ASSERT_EQ(qv::ok, document->getMetadata(metadata));
    std::string author;
    ASSERT_EQ(qv::ok, boost::static_pointer_cast<docx::DocxMetadata>(metadata)->authorString(author));
    // No revision label was set in this test, so nothing is appended to the author, unlike the
    // "Ann R1" of the full package.
    EXPECT_EQ("unknown author", author);
}

// Packages without exactly one content types part, package relationships
// and main document are refused with the package reader's message.
TEST_F(DocxDocumentTest, PackageCheck) {
    const std::string types = "<?xml version=\"1.0\"?><Types "
                              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    // Used by each row that has package relationships, and names word/document.xml even where that
    // entry is missing or spelled differently. The refusal thus depends on the entries in the
    // archive, not on what the relationships claim.
    const std::string rels = packagetest::relationshipsXml({{"rId1", "officeDocument", "word/document.xml"}});
    const std::string main = wordXml("document", "<w:body/>");
    // The entries are listed by hand because Package builds sound packages, while these rows need
    // an archive with a name twice or with a part left out. The row with "Word/document.xml" shows
    // that the main document's name is matched with its case.
    const struct {
        const char* name;
        std::vector<ziptest::CraftedEntry> entries;
        const char* reason;
    } rows[] = {
        {"no main document", {{"[Content_Types].xml", types}, {"_rels/.rels", rels}}, ""},
        {"main document twice",
         {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", main}, {"word/document.xml", main}},
         "The archive holds the same entry name twice: name = word/document.xml"},
        {"main document in another case",
         {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"Word/document.xml", main}}, ""},
        {"no package relationships", {{"[Content_Types].xml", types}, {"word/document.xml", main}}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = scratchPath("bad.docx");
        ziptest::writeCrafted(path, row.entries);
        const docx::DocxDocumentSPtr document = openFile(path);
        orvek::ObjectSPtr group;
        // All four cases end in the same code, qv::unrecognized, and in the same message for the
        // user, which closes with the path of the file so that the user can tell which input was
        // refused.
        ziptest::expectFailure(qv::unrecognized, explain(document, group),
                               {row.reason, "Only valid files of the expected type can be merged. One or more files could be "
                                "either corrupted or in another file format: filename = " +
                                path});
        orvek::ObjectSPtr metadata;
        // After a refusal, asking for the metadata still answers qv::ok and gives none, so a
        // caller has to test the pointer and not just the code.
        ASSERT_EQ(qv::ok, document->getMetadata(metadata));
        EXPECT_FALSE(metadata);
    }
}

// Parts never settled by comparing whole files are read as not canonical.
TEST_F(DocxDocumentTest, PartsThatAreNotCanonical) {
    // Starts from the full package and adds the parts it lacks, each with a relationship from the
    // main document, numbered from rId7 on.
    Package package = richPackage();
    package.xml("/word/comments.xml", wordXml("comments", ""), theCommentsType)
        .xml("/word/commentsExtended.xml", wordXml("commentsEx", ""), theWordTypes + "commentsExtended+xml")
        .xml("/word/fontTable.xml", wordXml("fonts", ""), theFontTableType)
        .xml("/word/webSettings.xml", wordXml("webSettings", ""), theWordTypes + "webSettings+xml")
        .xml("/word/footer1.xml", wordXml("ftr", ""), theWordTypes + "footer+xml")
        .xml("/word/charts/extra.xml", "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>",
             theTypes + "drawingml.chart+xml")
        .xml("/word/shapes.xml", "<c:userShapes xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>",
             theTypes + "drawingml.chartshapes+xml")
        .rel("/word/document.xml", {"rId7", "comments", "comments.xml"})
        .rel("/word/document.xml", {"rId8", "fontTable", "fontTable.xml"})
        .rel("/word/document.xml", {"rId9", "webSettings", "webSettings.xml"})
        .rel("/word/document.xml", {"rId10", "footer", "footer1.xml"})
        .rel("/word/document.xml", {"rId11", "custom", "charts/extra.xml"})
        .rel("/word/document.xml", {"rId12", "custom", "shapes.xml"})
        .rel("/word/document.xml", {"rId13", "commentsExtended", "commentsExtended.xml"});
    const docx::DocxDocumentSPtr document = open(package);
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, explain(document, group)) << ooxmltest::takeMessages();
    const orvek::DictionarySPtr dictionary = dictionaryOf(group);
    // The web settings row is the only one that expects the property. It shows that reading does
    // set it on some parts, so the false rows are more than a default that nobody changes.
    const struct {
        const char* path;
        bool canonical;
    } rows[] = {
        {"/word/comments.xml", false},   {"/docProps/core.xml", false},       {"/word/document.xml", false},
        {"/word/commentsExtended.xml", false},
        {"/word/fontTable.xml", false},  {"/word/footer1.xml", false},         {"/word/header1.xml", false},
        {"/word/numbering.xml", false},  {"/word/_rels/document.xml.rels", false}, {"/word/shapes.xml", false},
        {"/word/settings.xml", false},   {"/word/webSettings.xml", true},     {"/word/endnotes.xml", false},
        {"/_rels/.rels", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const orvek::ObjectSPtr value = valueOf(dictionary, row.path);
        // Stops the whole test when a path is missing from the dictionary, since the next line
        // would go through a null pointer.
        ASSERT_TRUE(value);
        EXPECT_EQ(row.canonical, orvek::BlobPartial::downcast(value)->properties().has(
                                     orvek::BlobPartial::EProperties::canonical()));
    }
}

// Objects of directories and of the document's own containers and leaves
// are never explained finer; packing nothing gives nothing; an object that
// no handler packs names its descriptor.
TEST_F(DocxDocumentTest, LeavesContainersAndPacking) {
    const docx::DocxDocumentSPtr document = open(richPackage());
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, explain(document, group)) << ooxmltest::takeMessages();
    // The first value of the group holds the directories, itself a group whose values are the
    // collections looped over further down.
    const orvek::ObjectSPtr directories = orvek::GroupPartial::downcast(group)->values()[0];
    // The list needs a single element type, hence the explicit conversion of the dictionary and
    // the shapetype set to ObjectSPtr.
    for (const orvek::ObjectSPtr& object : {group, directories, orvek::ObjectSPtr(dictionaryOf(group)),
                                            orvek::ObjectSPtr(document->shapetypeSet())}) {
        SCOPED_TRACE(orvek::descriptorText(object->descriptor()));
        orvek::ObjectSPtr out;
        // The code is qv::unable for all four, which tells the caller to merge such an object as
        // it stands and not to look for a finer form.
        ziptest::expectFailure(qv::unable, document->explainObject(object, out));
    }
    // The main theme's collection.
    for (const orvek::ObjectSPtr& collection : orvek::GroupPartial::downcast(directories)->values()) {
        // A place in the directories group can be null, and there is nothing to explain in that
        // case.
        if (!collection)
            continue;
        orvek::ObjectSPtr out;
        ziptest::expectFailure(qv::unable, document->explainObject(collection, out));
    }

    // Set to the group first, so that the null seen after the call is the work of packObject and
    // not the starting value.
    orvek::ObjectSPtr packed = group;
    ASSERT_EQ(qv::ok, document->packObject(orvek::ObjectSPtr(), packed));
    EXPECT_FALSE(packed);
    // A set with a descriptor made up for this test, so no handler can recognise it. The name
    // comes back in the message, where it leads the reader to the object that could not be packed.
    const orvek::ObjectSPtr stranger =
        orvek::SetPartial::Builder().set_descriptor(orvek::DescriptorFactory::create("stranger")).finalize();
    ziptest::expectFailure(qv::notFound, document->packObject(stranger, packed),
                           {"unable to pack object: descriptor = stranger"});
}

// Exists only to make an inherited function callable from the test: the using declaration
// republishes it as public. The function is called through the class name, so no object of this
// class is ever made.
class UniqueRecords : public docx::DocxDocument {
public:
    using docx::DocxDocument::cloneUniquelyRelatedParts;
};

// A chart is copied for every further part that refers to it, a package
// embedded in a chart for every further chart; other shared targets stay shared.
TEST_F(DocxDocumentTest, UniquePartsOfWrittenPackages) {
    // The manager is a global pointer that has to be set before the test starts; stopping here
    // avoids passing null on as the registry.
    ASSERT_TRUE(docx::gDocxUniquePartManager);
    const std::string relTypes = packagetest::theRelationshipTypes;
    ooxml::OoxmlDocument::RecordMap records;
    // Adds a part without data to the map under its own path and returns it, so that a
    // relationship can be pushed in the same statement. Only paths, types and relationships matter
    // to this test.
    const auto record = [&records](const std::string& name, const std::string& type) {
        const ooxml::OoxmlPartSPtr part = boost::make_shared<ooxml::OoxmlPart>();
        part->set_path(ooxml::PartPathFactory::create(name));
        part->set_contentType(ooxml::ContentTypeFactory::create(type));
        part->set_data(primitive::DataSPtr());
        part->mutable_relationships();
        records[part->path()] = part;
        return part;
    };
    // Each relationship gets the same id, the one for number 1. That works because an id has to be
    // unique only within its part, and no part here is given more than one.
    const auto rel = [&relTypes](const std::string& type, const std::string& target) {
        return ooxml::RelationshipPartial::Builder()
            .set_id(ooxml::Relationship::getRelationshipId(1))
            .set_type(ooxml::RelationshipTypeFactory::create(relTypes + type))
            .set_targetPath(ooxml::PartPathFactory::create(target))
            .finalize();
    };
    const std::string chart = theTypes + "drawingml.chart+xml";
    record("/word/document.xml", theMainType)->mutable_relationships()->push_back(rel("chart", "/word/charts/chart1.xml"));
    record("/word/header1.xml", theWordTypes + "header+xml")
        ->mutable_relationships()
        ->push_back(rel("chart", "/word/charts/chart1.xml"));
    // Both charts embed the same package, and chart1 is itself shared by the main document and the
    // header. Copying chart1 therefore adds a third chart that refers to b.xlsx.
    record("/word/charts/chart1.xml", chart)->mutable_relationships()->push_back(rel("package", "/word/embeddings/b.xlsx"));
    record("/word/charts/chart2.xml", chart)->mutable_relationships()->push_back(rel("package", "/word/embeddings/b.xlsx"));
    record("/word/embeddings/b.xlsx", "application/octet-stream");
    // A footer refers to the same package as the charts, to show that it is the kind of the
    // referring part, and not the target alone, that calls for a copy.
    record("/word/footer1.xml", theWordTypes + "footer+xml")->mutable_relationships()->push_back(rel("package", "/word/embeddings/b.xlsx"));
    record("/word/footer2.xml", theWordTypes + "footer+xml")->mutable_relationships()->push_back(rel("image", "/word/media/image1.png"));
    record("/word/footer3.xml", theWordTypes + "footer+xml")->mutable_relationships()->push_back(rel("image", "/word/media/image1.png"));
    record("/word/media/image1.png", "image/png");
    const ooxml::UniquePartManagerSPtr registry = docx::gDocxUniquePartManager;
    ASSERT_EQ(qv::ok, UniqueRecords::cloneUniquelyRelatedParts(registry, records)) << ooxmltest::takeMessages();

    std::vector<std::string> names;
    for (const auto& entry : records)
        names.push_back(entry.first->value());
    // Sorted so that the comparison does not hang on the map's own order. A dot sorts before an
    // underscore, which puts chart1.xml ahead of chart1_1.xml in the expected list.
    std::sort(names.begin(), names.end());
    // One more chart (the header's), and one more package for each chart
    // past the first that embeds it; the footers share theirs.
    EXPECT_EQ((std::vector<std::string>{"/word/charts/chart1.xml", "/word/charts/chart1_1.xml", "/word/charts/chart2.xml",
                                        "/word/document.xml", "/word/embeddings/b.xlsx", "/word/embeddings/b_1.xlsx",
                                        "/word/embeddings/b_2.xlsx", "/word/footer1.xml", "/word/footer2.xml",
                                        "/word/footer3.xml", "/word/header1.xml", "/word/media/image1.png"}),
              names);
    // Looks the part up with a newly created path and reads its first relationship, so it is meant
    // for parts that have one. An unknown name makes at() throw.
    const auto targetOf = [&records](const std::string& name) {
        return records.at(ooxml::PartPathFactory::create(name))->relationships()[0]->targetPath()->value();
    };
    EXPECT_EQ("/word/embeddings/b.xlsx", targetOf("/word/footer1.xml")) << "not unique from a footer";
    // Two footers with one image between them: comparing the targets with each other shows that
    // neither footer was given a copy of its own.
    EXPECT_EQ(targetOf("/word/footer2.xml"), targetOf("/word/footer3.xml"));
}

} // namespace docx_document_test
