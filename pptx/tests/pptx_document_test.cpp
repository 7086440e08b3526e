// The presentation document: which packages it reads, where it sends the
// objects the engine asks it to explain and which it refuses, and packing.

#include "pptx/pptx_document.h"

#include "core/error/qverror.h"
#include "core/notifier/shared_notifier.h"
#include "core/primitive/system/local_path.h"
#include "open_xml/directory/common/common_directories.h"
#include "open_xml/document/tests/test_package.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/i_document_observer.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/set.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/directory/handout_master_directory.h"
#include "pptx/directory/slide_directory.h"
#include "pptx/directory/slide_layout_directory.h"
#include "pptx/object/pptx_metadata.h"
#include "pptx/tests/presentation_package.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace pptx_document_test {

using orvek::ObjectPartial;
using packagetest::Package;

const std::string theTypes = "application/vnd.openxmlformats-officedocument.";
const std::string theSlideTypes = theTypes + "presentationml.";
const std::string theAppType = theTypes + "extended-properties+xml";
const std::string theCoreType = "application/vnd.openxmlformats-package.core-properties+xml";
const std::string theRelsType = "application/vnd.openxmlformats-package.relationships+xml";

// The small deck with app properties, view properties and comment authors.
Package deck() {
    Package package = slidetest::Presentation().package();
    package.xml("/docProps/app.xml",
                "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"/>",
                theAppType)
        .rel("/", {"rId2", "extended-properties", "docProps/app.xml"})
        .xml("/ppt/viewProps.xml", "<p:viewPr" + slidetest::theNamespaces + "/>", theSlideTypes + "viewProps+xml")
        .rel("/ppt/presentation.xml", {"rId5", "viewProps", "viewProps.xml"})
        .xml("/ppt/commentAuthors.xml", "<p:cmAuthorLst" + slidetest::theNamespaces + "/>",
             theSlideTypes + "commentAuthors+xml")
        .rel("/ppt/presentation.xml", {"rId6", "commentAuthors", "commentAuthors.xml"});
    return package;
}

class PptxDocumentTest : public ziptest::ScratchTest {
protected:
    pptx::PptxDocumentSPtr open(const std::string& path,
                                const ObjectPartial::ESourceId& source = ObjectPartial::ESourceId::base()) {
        const auto document = boost::make_shared<pptx::PptxDocument>(primitive::LocalPathFactory::create(path));
        document->set_source(source);
        document->set_descriptorManager(descriptors_);
        EXPECT_EQ(qv::ok, document->setTimeAgency(boost::make_shared<orvek::TimeMergeAgency>()));
        return document;
    }

    // Reads the package as the input of that source; the whole file's answer.
    qv::ECode read(const Package& package, pptx::PptxDocumentSPtr& document, orvek::ObjectSPtr& group,
                   const ObjectPartial::ESourceId& source = ObjectPartial::ESourceId::base()) {
        const std::string path = scratchPath("in" + std::to_string(source.value()) + ".pptx");
        package.write(path);
        document = open(path, source);
        orvek::ObjectSPtr whole;
        EXPECT_EQ(qv::ok, document->getObject(whole));
        return document->explainObject(whole, group);
    }

    // A part without bytes, as the package reader describes it.
    static ooxml::PartSPtr part(const std::string& path, const std::string& type,
                                const ObjectPartial::ESourceId& source) {
        ooxml::PartPartial::Builder builder;
        builder.set_source(source).set_descriptor(ooxml::OoxmlDocument::desc::part);
        builder.set_path(ooxml::PartPathFactory::create(path));
        builder.set_contentType(ooxml::ContentTypeFactory::create(type));
        return builder.finalize();
    }

    static std::size_t subscribed(const pptx::PptxDocumentSPtr& document) {
        std::size_t count = 0;
        EXPECT_EQ(qv::ok, document->notifier()->dispatch(0, [&count](orvek::IDocumentObserver*) {
            ++count;
            return qv::ok;
        }));
        return count;
    }

    // qv::unable with no message: the engine takes the object whole.
    static void expectRefusedWithoutMessage(qv::ECode actual) {
        EXPECT_EQ(qv::unable, actual);
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report) << "no report pending";
        EXPECT_EQ(qv::unable, report->code());
        EXPECT_EQ("", report->messageStack());
    }

    orvek::DescriptorManagerSPtr descriptors_ = boost::make_shared<orvek::DescriptorManager>();
};

// A package is a presentation when it holds the content types, the package
// relationships and "/ppt/presentation.xml" by those exact names, and its
// presentation part has relationships.
TEST_F(PptxDocumentTest, PackageCheck) {
    Package renamed = deck();
    renamed.parts["/ppt/Presentation.xml"] = renamed.parts["/ppt/presentation.xml"];
    renamed.parts.erase("/ppt/presentation.xml");
    Package bare;
    bare.xml("/ppt/presentation.xml", "<p:presentation" + slidetest::theNamespaces + "/>",
             theSlideTypes + "presentation.main+xml")
        .rel("/", {"rId1", "officeDocument", "ppt/presentation.xml"});
    Package empty;
    empty.core("2020-01-01T00:00:00Z");
    const struct {
        const char* name;
        Package package;
        qv::ECode code;
        const char* message;
    } rows[] = {
        {"no presentation part", empty, qv::unrecognized, ""},
        {"presentation part named in other capitals", renamed, qv::unrecognized, ""},
        {"presentation part without relationships", bare, qv::unexpected,
         "the presentation part or its relationships are missing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pptx::PptxDocumentSPtr document;
        orvek::ObjectSPtr group;
        ziptest::expectFailure(row.code, read(row.package, document, group), {row.message});
        EXPECT_FALSE(group);
    }
}

// Reading the deck: the package group, the metadata replaced, the slide
// list and main theme taken from the presentation part, and the view
// properties under their own descriptor.
TEST_F(PptxDocumentTest, ReadingTheDeck) {
    pptx::PptxDocumentSPtr document;
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, read(deck(), document, group)) << ooxmltest::takeMessages();
    EXPECT_EQ(pptx::PptxDocument::desc::pptxGroup, group->descriptor());
    orvek::ObjectSPtr metadata;
    ASSERT_EQ(qv::ok, document->getMetadata(metadata));
    EXPECT_EQ(document->metadata(), metadata);
    EXPECT_EQ("Ann", document->metadata()->author());

    const auto& slides = document->context()->slideList();
    ASSERT_EQ(3u, slides.size());
    EXPECT_EQ("/ppt/slides/slide1.xml", slides[0]->value());
    EXPECT_EQ("/ppt/slides/slide3.xml", slides[2]->value());
    ASSERT_TRUE(document->context()->mainThemePath());
    EXPECT_EQ("/ppt/theme/theme1.xml", document->context()->mainThemePath()->value());

    const orvek::DictionarySPtr parts = packagetest::dictionaryOf(group);
    const orvek::ObjectSPtr view = packagetest::valueOf(parts, "/ppt/viewProps.xml");
    ASSERT_TRUE(view);
    EXPECT_EQ(pptx::PptxDocument::desc::pptxViewProps, view->descriptor());
}

// The main theme is the theme the presentation names, in whatever folder it
// lies: its directory takes it there.
TEST_F(PptxDocumentTest, TheMainThemeIsTakenOutsideTheThemeFolder) {
    Package package = deck();
    const auto moved = package.parts.find("/ppt/theme/theme1.xml");
    ASSERT_NE(package.parts.end(), moved);
    package.parts["/ppt/looks/main.xml"] = moved->second;
    package.parts.erase(moved);
    for (auto& owner : package.rels) {
        for (packagetest::Rel& rel : owner.second) {
            if (rel.target == "theme/theme1.xml")
                rel.target = "looks/main.xml";
            else if (rel.target == "../theme/theme1.xml")
                rel.target = "../looks/main.xml";
        }
    }
    pptx::PptxDocumentSPtr document;
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, read(package, document, group)) << ooxmltest::takeMessages();
    ASSERT_TRUE(document->context()->mainThemePath());
    EXPECT_EQ("/ppt/looks/main.xml", document->context()->mainThemePath()->value());
    const orvek::GroupSPtr directories =
        orvek::GroupPartial::downcast(orvek::GroupPartial::downcast(group)->values()[0]);
    std::size_t mainThemes = 0;
    for (const orvek::ObjectSPtr& collection : directories->values()) {
        if (collection && collection->descriptor() == ooxml::ThemeMainDirectory::desc::set)
            mainThemes += orvek::DictionaryPartial::downcast(collection)->pairs().size();
    }
    EXPECT_EQ(1u, mainThemes);
}

// A slide's relationships part is read when its slide is loaded: one that
// is no XML still refuses the deck, naming the part.
TEST_F(PptxDocumentTest, ASlideWhoseRelationshipsAreNoXmlRefusesTheDeck) {
    Package package = deck();
    package.rels.erase("/ppt/slides/slide2.xml");
    package.xml("/ppt/slides/_rels/slide2.xml.rels", "<Relationships", theRelsType);
    pptx::PptxDocumentSPtr document;
    orvek::ObjectSPtr group;
    EXPECT_EQ(qv::invalidDataFormat, read(package, document, group));
    EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find("/ppt/slides/_rels/slide2.xml.rels"));
}

// The dispatch of colliding parts by content type and path. Another
// input's part gets its handler here (the base packs what the legs
// explain) and explains nothing; a known kind at another path is refused
// for every input, an unknown kind only for the document's own.
TEST_F(PptxDocumentTest, PartDispatch) {
    const std::string authorsType = theSlideTypes + "commentAuthors+xml";
    const struct {
        const char* path;
        std::string type;
        qv::ECode code; // for another input's part, and for the own part when no handler is made
        std::size_t handlers;
    } rows[] = {
        {"/docProps/app.xml", theAppType, qv::ok, 1},
        {"/docProps/app2.xml", theAppType, qv::unexpected, 0},
        {"/docProps/core.xml", theCoreType, qv::ok, 1},
        {"/ppt/core.xml", theCoreType, qv::unexpected, 0},
        {"/ppt/presentation.xml", theSlideTypes + "presentation.main+xml", qv::ok, 1},
        {"/ppt/presentation.xml",
         "application/vnd.openxmlformats-officePresentation.presentationml.presentation.main+xml", qv::ok, 1},
        {"/ppt/presentation2.xml", theSlideTypes + "presentation.main+xml", qv::unexpected, 0},
        {"/ppt/presProps.xml", theSlideTypes + "presProps+xml", qv::ok, 1},
        {"/presProps.xml", theSlideTypes + "presProps+xml", qv::unexpected, 0},
        {"/ppt/tableStyles.xml", theSlideTypes + "tableStyles+xml", qv::ok, 1},
        {"/ppt/styles.xml", theSlideTypes + "tableStyles+xml", qv::unexpected, 0},
        {"/ppt/notesMasters/notesMaster1.xml", theSlideTypes + "notesMaster+xml", qv::unexpected, 0},
        {"/ppt/handoutMasters/handoutMaster1.xml", theSlideTypes + "handoutMaster+xml", qv::unexpected, 0},
        {"/ppt/_rels/presentation.xml.rels", theRelsType, qv::ok, 1},
        {"/ppt/commentAuthors.xml", authorsType, qv::ok, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + row.type);
        const pptx::PptxDocumentSPtr base = open(scratchPath("none.pptx"));
        orvek::ObjectSPtr out = orvek::SetPartial::Builder().finalize();
        const orvek::ObjectSPtr before = out;
        const qv::ECode code = base->explainObject(part(row.path, row.type, ObjectPartial::ESourceId::leg1()), out);
        const std::string context = std::string("the part could not be merged: path = ") + row.path;
        if (row.code == qv::ok) {
            EXPECT_EQ(qv::ok, code) << ooxmltest::takeMessages();
        } else {
            ziptest::expectFailure(row.code, code, {context});
        }
        EXPECT_EQ(before, out) << "nothing explained";
        EXPECT_EQ(row.handlers, subscribed(base));

        if (row.handlers)
            continue;
        const qv::ECode own = base->explainObject(part(row.path, row.type, ObjectPartial::ESourceId::base()), out);
        if (row.code == qv::ok) {
            // The comment authors part merges whole: the user reads what collided.
            ziptest::expectFailure(qv::unable, own,
                                   {context,
                                    "unknown open xml part: part->path()->value() = " + std::string(row.path) +
                                        ", part->contentType()->value().c_str() = " + row.type,
                                    "both legs changed the comment authors (/ppt/commentAuthors.xml) differently, "
                                    "and no merge rule exists for that part"});
        } else {
            ziptest::expectFailure(row.code, own, {context});
        }
    }
}

// The document's own parts of a read deck go to their handlers; the core
// properties keep one handler however often they collide.
TEST_F(PptxDocumentTest, OwnPartsAreExplainedByTheirHandlers) {
    pptx::PptxDocumentSPtr document;
    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, read(deck(), document, group)) << ooxmltest::takeMessages();
    const orvek::DictionarySPtr parts = packagetest::dictionaryOf(group);
    const char* const paths[] = {"/docProps/app.xml", "/docProps/core.xml", "/ppt/presentation.xml",
                                 "/ppt/presProps.xml", "/ppt/tableStyles.xml", "/ppt/_rels/presentation.xml.rels",
                                 "/docProps/core.xml"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const orvek::ObjectSPtr part = packagetest::valueOf(parts, path);
        ASSERT_TRUE(part);
        orvek::ObjectSPtr out;
        EXPECT_EQ(qv::ok, document->explainObject(part, out)) << ooxmltest::takeMessages();
        EXPECT_TRUE(out);
    }
    EXPECT_EQ(6u, subscribed(document));
}

// Objects the document never explains further: collections and entries of
// its folders and its own containers, refused without a message; a part
// descriptor on what is no part; anything else goes to the handlers,
// and with none subscribed nobody takes it.
TEST_F(PptxDocumentTest, RefusedObjects) {
    const pptx::PptxDocumentSPtr document = open(scratchPath("none.pptx"));
    const orvek::DescriptorSPtr other = orvek::DescriptorFactory::create("test other object");
    const struct {
        orvek::DescriptorSPtr descriptor;
        qv::ECode code;
    } rows[] = {
        {pptx::SlideDirectory::desc::sequence, qv::unable},
        {pptx::SlideDirectory::desc::complex, qv::unable},
        {pptx::SlideLayoutDirectory::desc::slideLayoutSet, qv::unable},
        {pptx::HandoutMasterDirectory::desc::complex, qv::unable},
        {ooxml::OoxmlDocument::desc::ooxmlPartDictionary, qv::unable},
        {ooxml::OoxmlDocument::desc::ooxmlDirectoryGroup, qv::unable},
        {ooxml::OoxmlDocument::desc::thumbnail, qv::unable},
        {pptx::PptxDocument::desc::pptxGroup, qv::unable},
        {pptx::PptxDocument::desc::pptxViewProps, qv::unable},
        {ooxml::OoxmlDocument::desc::part, qv::null},
        {other, qv::notFound},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(orvek::descriptorText(row.descriptor));
        orvek::ObjectSPtr out;
        const qv::ECode code =
            document->explainObject(orvek::SetPartial::Builder().set_descriptor(row.descriptor).finalize(), out);
        if (row.code == qv::unable) {
            expectRefusedWithoutMessage(code);
        } else {
            ziptest::expectFailure(row.code, code);
        }
        EXPECT_FALSE(out);
    }
}

// Packing: nothing packs into nothing; an object no handler takes fails
// with its descriptor named.
TEST_F(PptxDocumentTest, Packing) {
    const pptx::PptxDocumentSPtr document = open(scratchPath("none.pptx"));
    orvek::ObjectSPtr out = orvek::SetPartial::Builder().finalize();
    EXPECT_EQ(qv::ok, document->packObject(orvek::ObjectSPtr(), out));
    EXPECT_FALSE(out);

    const orvek::ObjectSPtr stray =
        orvek::SetPartial::Builder().set_descriptor(orvek::DescriptorFactory::create("test stray")).finalize();
    ziptest::expectFailure(qv::notFound, document->packObject(stray, out),
                           {"unable to pack object: descriptor = test stray"});
}

} // namespace pptx_document_test
