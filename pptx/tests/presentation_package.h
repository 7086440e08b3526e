/*
 * Builds a small presentation in memory for a test to edit and read. A test changes the fields of
 * Presentation, then calls package(), which first walks the slides, writing their parts and
 * relationships and gathering their ids. The presentation part is written from those ids after the
 * walk, followed by the parts it refers to. The strings are pasted into the XML unescaped, so a
 * field can carry markup, and text with a literal & or < must come already escaped.
 */
#ifndef DOVETEL_PPTX_TESTS_PRESENTATION_PACKAGE_H
#define DOVETEL_PPTX_TESTS_PRESENTATION_PACKAGE_H

// Presentations for the tests: slides of one text run each
// (some with notes), one master, layout and theme, presentation and table
// style properties, core properties with the time of saving, and optional
// slide sections.

#include "open_xml/document/tests/test_package.h"

#include <string>
#include <vector>

namespace slidetest {

const std::string theP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const std::string theA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string theR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string theP14 = "http://schemas.microsoft.com/office/powerpoint/2010/main";
const std::string theTypes = "application/vnd.openxmlformats-officedocument.presentationml.";
// Begins with a space because it is pasted straight after an element name. It must stay below
// theA, theP and theR, since constants in one file are initialized in the order they are defined.
const std::string theNamespaces = " xmlns:a=\"" + theA + "\" xmlns:p=\"" + theP + "\" xmlns:r=\"" + theR + "\"";

struct Slide {
    // Names the notes part too, so two slides need different names. Ids and relationships follow
    // the slide's position, not this name.
    std::string name; // the part's file name in the input, "slide7.xml"
    std::string text;
    std::string runProperties = "lang=\"en-US\"";
    bool notes = false;
    std::string notesText = ""; // empty: "notes of " and the text
    // Local name of the root element, after "p:"; the part's content type stays that of a slide
    // whatever is set here.
    std::string root = "sld";
};

// A presentation as the tests edit it.
struct Presentation {
    // Only the third slide has notes, and they read "notes of three".
    std::vector<Slide> slides = {{"slide1.xml", "one"}, {"slide2.xml", "two"},
                                 {"slide3.xml", "three", "lang=\"en-US\"", true}};
    // Needs its leading space, as it directly follows the namespace declarations.
    std::string attributes = " saveSubsetFonts=\"1\"";
    // A whole element, not a value: an empty string leaves the slide size out.
    std::string slideSize = "<p:sldSz cx=\"9144000\" cy=\"6858000\" type=\"screen4x3\"/>";
    std::string tableDefault = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}";
    std::string modified = "2020-01-01T00:00:00Z";
    // Two sections: the first slide, then the others.
    bool sections = false;
    // Used only when sections is true; the second section is named "Rest" in any case.
    std::string firstSection = "First";
    // The master lists its layout.
    bool layoutList = true;
    // Written into the slide list after the slides' entries.
    std::string moreSlideIds;

    // One text run in one shape, under the given root. Slides, notes, master and layout share this
    // shape, and run lands inside the a:rPr tag as its attributes.
    static std::string slideXml(const std::string& root, const std::string& text, const std::string& run) {
        return "<p:" + root + theNamespaces + "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:rPr " + run +
               "/><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:" + root + ">";
    }

    packagetest::Package package() const {
        packagetest::Package package;
        std::string list;
        // Entries for the first slide in [0], for the others in [1].
        std::string sectionIds[2];
        for (std::size_t i = 0; i < slides.size(); ++i) {
            const Slide& slide = slides[i];
            // Starts at rId10 because rId1 to rId4 of the presentation part go to the master,
            // theme, properties and table styles below.
            const std::string rid = "rId" + std::to_string(10 + i);
            // Steps by two: three slides get 300, 302 and 304, so an entry in moreSlideIds can
            // take 301 without a clash.
            const std::string id = std::to_string(300 + 2 * i);
            list += "<p:sldId id=\"" + id + "\" r:id=\"" + rid + "\"/>";
            sectionIds[i == 0 ? 0 : 1] += "<p14:sldId id=\"" + id + "\"/>";
            const std::string part = "/ppt/slides/" + slide.name;
            package.xml(part, slideXml(slide.root, slide.text, slide.runProperties), theTypes + "slide+xml");
            package.rel("/ppt/presentation.xml", {rid, "slide", "slides/" + slide.name});
            package.rel(part, {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"});
            if (slide.notes) {
                // For "slide3.xml" this gives "/ppt/notesSlides/notesslide3.xml". Slide and notes
                // point at each other through the two relationships below.
                const std::string notes = "/ppt/notesSlides/notes" + slide.name;
                const std::string text = slide.notesText.empty() ? "notes of " + slide.text : slide.notesText;
                package.xml(notes, slideXml("notes", text, "lang=\"en-US\""), theTypes + "notesSlide+xml");
                package.rel(notes, {"rId1", "slide", "../slides/" + slide.name});
                package.rel(part, {"rId2", "notesSlide", "../notesSlides/notes" + slide.name});
            }
        }
        std::string extensions;
        if (sections) {
            // The p14 prefix is declared here because theNamespaces lacks it. With the default
            // slides the first section holds 300 and the second 302 and 304; with a single slide
            // the second is written empty. Ids from moreSlideIds are in neither section.
            extensions = "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst "
                         "xmlns:p14=\"" +
                         theP14 + "\"><p14:section name=\"" + firstSection + "\" id=\"{1}\"><p14:sldIdLst>" + sectionIds[0] +
                         "</p14:sldIdLst></p14:section><p14:section name=\"Rest\" id=\"{2}\"><p14:sldIdLst>" +
                         sectionIds[1] + "</p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>";
        }
        package.xml("/ppt/presentation.xml",
                    "<p:presentation" + theNamespaces + attributes +
                        "><p:sldMasterIdLst><p:sldMasterId id=\"2147483700\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                        "<p:sldIdLst>" +
                        list + moreSlideIds + "</p:sldIdLst>" + slideSize + "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>" +
                        extensions + "</p:presentation>",
                    theTypes + "presentation.main+xml");
        package.rel("/", {"rId1", "officeDocument", "ppt/presentation.xml"});
        package.rel("/ppt/presentation.xml", {"rId1", "slideMaster", "slideMasters/slideMaster1.xml"});
        package.rel("/ppt/presentation.xml", {"rId2", "theme", "theme/theme1.xml"});
        package.rel("/ppt/presentation.xml", {"rId3", "presProps", "presProps.xml"});
        package.rel("/ppt/presentation.xml", {"rId4", "tableStyles", "tableStyles.xml"});
        package.xml("/ppt/theme/theme1.xml", "<a:theme xmlns:a=\"" + theA + "\" name=\"T\"/>",
                    "application/vnd.openxmlformats-officedocument.theme+xml");
        std::string master = slideXml("sldMaster", "master", "lang=\"en-US\"");
        if (layoutList) {
            // Goes in just before the closing tag, so the list follows p:cSld. The searched tag
            // must match the root given to slideXml: if it is not found, insert throws. The
            // relationship rId1 to the layout is written below even without this list.
            master.insert(master.rfind("</p:sldMaster>"),
                          "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483701\" r:id=\"rId1\"/></p:sldLayoutIdLst>");
        }
        package.xml("/ppt/slideMasters/slideMaster1.xml", master, theTypes + "slideMaster+xml");
        package.rel("/ppt/slideMasters/slideMaster1.xml", {"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"});
        package.rel("/ppt/slideMasters/slideMaster1.xml", {"rId2", "theme", "../theme/theme1.xml"});
        package.xml("/ppt/slideLayouts/slideLayout1.xml", slideXml("sldLayout", "layout", "lang=\"en-US\""),
                    theTypes + "slideLayout+xml");
        package.rel("/ppt/slideLayouts/slideLayout1.xml", {"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"});
        package.xml("/ppt/presProps.xml",
                    "<p:presentationPr" + theNamespaces + "><p:extLst/><p:showPr showNarration=\"1\"/></p:presentationPr>",
                    theTypes + "presProps+xml");
        package.xml("/ppt/tableStyles.xml",
                    "<a:tblStyleLst xmlns:a=\"" + theA + "\" def=\"" + tableDefault + "\"/>",
                    theTypes + "tableStyles+xml");
        package.core(modified);
        return package;
    }
};

} // namespace slidetest

#endif
