#!/usr/bin/env python3
"""Writes hostile word-processing documents and presentations, each a small
base package with one part blown up, next to the small packages they are
merged with:

  hostile_inputs.py <folder> [scale]

  docx-base, docx-edit, pptx-base, pptx-edit   small packages; edit changes one
                         word of the second paragraph or shape, which each
                         hostile input replaces by its own
  docx-long-paragraph    one paragraph of 6.3 million words (about 30 MB of XML)
  docx-attributes        one w:p with 200,000 attributes
  docx-paragraphs        1.7 million tiny paragraphs (about 60 MB of XML)
  docx-many-parts        eight headers of 450,000 elements each, every
                         part under the element limit of one part
  docx-utf16-attributes  one w:p with 100,000 attributes in a UTF-16 part whose
                         first value holds characters whose bytes read as '">'
  docx-ebcdic-elements   2 million paragraphs in a part in EBCDIC (IBM037)
  docx-own-sections      4,000 sections, each with a header and a footer part
                         of its own (refused by design)
  pptx-attributes        one p:sp with 200,000 attributes
  pptx-paragraphs        one shape holding 60 MB of empty paragraphs
  pptx-notes             10,000 slides whose notes slides hold 1.6 million
                         elements together, each far under the part limit

A scale below 1 shrinks every count (0.01 gives small, fast inputs)."""

import os
import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
TYPES = "application/vnd.openxmlformats-officedocument."
PML = TYPES + "presentationml."
CORE = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"


def relationships(rels):
    """rels: (id, type, target) or (id, type, target, target mode)."""
    items = "".join('<Relationship Id="%s" Type="%s" Target="%s"%s/>'
                    % (r[0], r[1] if "://" in r[1] else RELS + r[1], r[2],
                       ' TargetMode="%s"' % r[3] if len(r) > 3 else "")
                    for r in rels)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + items + "</Relationships>")


def write_package(path, parts, rels):
    """parts: {name: (content type, text)}; rels: {source part or "/": [(id, type, target)]}."""
    overrides = "".join('<Override PartName="%s" ContentType="%s"/>' % (name, kind)
                        for name, (kind, _) in sorted(parts.items()))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>' + overrides + "</Types>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", types)
        for source, items in sorted(rels.items()):
            if source == "/":
                name = "_rels/.rels"
            else:
                folder, _, leaf = source[1:].rpartition("/")
                name = (folder + "/" if folder else "") + "_rels/" + leaf + ".rels"
            z.writestr(name, relationships(items))
        for name, (_, text) in sorted(parts.items()):
            z.writestr(name[1:], text)


def core(author):
    return ("application/vnd.openxmlformats-package.core-properties+xml",
            '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
            ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
            ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:creator>Ann</dc:creator>'
            '<cp:lastModifiedBy>%s</cp:lastModifiedBy><dcterms:modified xsi:type="dcterms:W3CDTF">'
            '2020-01-01T00:00:00Z</dcterms:modified></cp:coreProperties>' % author)


def attributes(count):
    return "".join(' a%d="%d"' % (i, i % 10) for i in range(count))


# --- Word-processing documents ---

def docx(path, body, author="Ann", headers=(), encoding="UTF-8"):
    """headers: the content of each header part, all referenced by the body's section;
    encoding: the encoding of the main document part, declared and used."""
    references = "".join('<w:headerReference w:type="%s" r:id="rIdH%d"/>' % (kind, i)
                         for i, kind in enumerate(["default", "first", "even"][:len(headers)]))
    document = ('<?xml version="1.0" encoding="%s" standalone="yes"?>\n'
                '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s<w:sectPr>%s</w:sectPr></w:body></w:document>'
                % (encoding, W, R, body, references))
    if encoding != "UTF-8":
        document = document.encode({"UTF-16": "utf-16", "IBM037": "cp037"}[encoding])
    parts = {"/word/document.xml": (TYPES + "wordprocessingml.document.main+xml", document),
             "/docProps/core.xml": core(author)}
    rels = {"/": [("rId1", "officeDocument", "word/document.xml"), ("rId2", CORE, "docProps/core.xml")]}
    for i, content in enumerate(headers):
        parts["/word/header%d.xml" % i] = (TYPES + "wordprocessingml.header+xml",
                                           '<w:hdr xmlns:w="%s" xmlns:r="%s">%s</w:hdr>' % (W, R, content))
        rels.setdefault("/word/document.xml", []).append(("rIdH%d" % i, "header", "header%d.xml" % i))
    write_package(path, parts, rels)


def text_paragraph(text, extra=""):
    return '<w:p%s><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (extra, text)


SMALL = ["The quick brown fox jumps over the lazy dog.", "A second paragraph of plain text.",
         "The last paragraph."]


def small_body(middle=None):
    """The three small paragraphs; the edit changes one word of the second,
    a hostile input puts its own blocks in place of the second."""
    texts = [text_paragraph(t) for t in SMALL]
    if middle is not None:
        texts[1] = middle
    return "".join(texts)


def word_documents(folder, scale):
    docx(os.path.join(folder, "docx-base.docx"), small_body())
    docx(os.path.join(folder, "docx-edit.docx"), small_body(text_paragraph(SMALL[1].replace("second", "changed"))),
         "Bob")
    words = max(1, int(6_300_000 * scale))
    docx(os.path.join(folder, "docx-long-paragraph.docx"), small_body(text_paragraph("word " * words)))
    count = max(1, int(200_000 * scale))
    docx(os.path.join(folder, "docx-attributes.docx"),
         small_body(text_paragraph(SMALL[1], attributes(count).replace(" a", " w:a"))))
    paragraphs = max(1, int(1_700_000 * scale))
    docx(os.path.join(folder, "docx-paragraphs.docx"), small_body("<w:p><w:r><w:t>x</w:t></w:r></w:p>" * paragraphs))
    header = "<w:p><w:r><w:t>x</w:t></w:r></w:p>" * max(1, int(112_500 * scale))
    docx(os.path.join(folder, "docx-many-parts.docx"), small_body(), headers=[header] * 8)
    count = max(2, int(100_000 * scale))
    hidden = ' w:a0="\u2200\u3e00"' + attributes(count)[len(' a0="0"'):].replace(" a", " w:a")
    docx(os.path.join(folder, "docx-utf16-attributes.docx"), small_body(text_paragraph(SMALL[1], hidden)),
         encoding="UTF-16")
    docx(os.path.join(folder, "docx-ebcdic-elements.docx"), small_body("<w:p/>" * max(1, int(2_000_000 * scale))),
         encoding="IBM037")
    own_sections(os.path.join(folder, "docx-own-sections.docx"), max(2, int(4_000 * scale)))


def own_sections(path, count):
    """count sections, each ending in a paragraph whose section properties
    refer to a header and a footer of its own."""
    body = []
    parts = {"/docProps/core.xml": core("Ann")}
    rels = {"/": [("rId1", "officeDocument", "word/document.xml"), ("rId2", CORE, "docProps/core.xml")],
            "/word/document.xml": []}
    for i in range(count):
        section = ('<w:sectPr><w:headerReference w:type="default" r:id="rIdH%d"/>'
                   '<w:footerReference w:type="default" r:id="rIdF%d"/></w:sectPr>' % (i, i))
        text = "<w:r><w:t>Section %d</w:t></w:r>" % i
        body.append("<w:p>%s</w:p>%s" % (text, section) if i == count - 1 else
                    "<w:p><w:pPr>%s</w:pPr>%s</w:p>" % (section, text))
        for kind, root in (("header", "hdr"), ("footer", "ftr")):
            name = "%s%d.xml" % (kind, i)
            parts["/word/" + name] = (TYPES + "wordprocessingml.%s+xml" % kind,
                                      '<w:%s xmlns:w="%s">%s</w:%s>' % (root, W, text_paragraph(kind), root))
            rels["/word/document.xml"].append(("rId%s%d" % (kind[0].upper(), i), kind, name))
    parts["/word/document.xml"] = (TYPES + "wordprocessingml.document.main+xml",
                                   '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s</w:body></w:document>'
                                   % (W, R, "".join(body)))
    write_package(path, parts, rels)


# --- Presentations ---

NAMESPACES = ' xmlns:a="%s" xmlns:p="%s" xmlns:r="%s"' % (A, P, R)


def shape(paragraphs, extra=""):
    return "<p:sp%s><p:txBody><a:bodyPr/>%s</p:txBody></p:sp>" % (extra, paragraphs)


def slide_xml(root, shapes):
    return "<p:%s%s><p:cSld><p:spTree>%s</p:spTree></p:cSld></p:%s>" % (root, NAMESPACES, shapes, root)


def text_shape(text, extra=""):
    return shape('<a:p><a:r><a:rPr lang="en-US"/><a:t>%s</a:t></a:r></a:p>' % text, extra)


def pptx(path, shapes, author="Ann", notes=None, slides=1):
    """notes: the shapes of every slide's notes slide; slides: how many
    slides hold the shapes."""
    parts = {
        "/ppt/presentation.xml": (PML + "presentation.main+xml",
                                  "<p:presentation%s><p:sldMasterIdLst><p:sldMasterId id=\"2147483700\" r:id=\"rId1\"/>"
                                  "</p:sldMasterIdLst>%s<p:sldIdLst>%s</p:sldIdLst>"
                                  "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
                                  "</p:presentation>"
                                  % (NAMESPACES,
                                     '<p:notesMasterIdLst><p:notesMasterId r:id="rId3"/></p:notesMasterIdLst>'
                                     if notes else "",
                                     "".join('<p:sldId id="%d" r:id="rId%d"/>' % (256 + i, 10 + i)
                                             for i in range(slides)))),
        "/ppt/slideLayouts/slideLayout1.xml": (PML + "slideLayout+xml", slide_xml("sldLayout", text_shape("layout"))),
        "/ppt/slideMasters/slideMaster1.xml": (
            PML + "slideMaster+xml",
            slide_xml("sldMaster", text_shape("master")).replace(
                "</p:sldMaster>",
                '<p:sldLayoutIdLst><p:sldLayoutId id="2147483701" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>')),
        "/ppt/theme/theme1.xml": (TYPES + "theme+xml", '<a:theme xmlns:a="%s" name="T"/>' % A),
        "/docProps/core.xml": core(author),
    }
    rels = {
        "/": [("rId1", "officeDocument", "ppt/presentation.xml"), ("rId2", CORE, "docProps/core.xml")],
        "/ppt/presentation.xml": [("rId1", "slideMaster", "slideMasters/slideMaster1.xml"),
                                  ("rId2", "theme", "theme/theme1.xml")],
        "/ppt/slideLayouts/slideLayout1.xml": [("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")],
        "/ppt/slideMasters/slideMaster1.xml": [("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"),
                                               ("rId2", "theme", "../theme/theme1.xml")],
    }
    for i in range(1, slides + 1):
        slide = "/ppt/slides/slide%d.xml" % i
        parts[slide] = (PML + "slide+xml", slide_xml("sld", shapes))
        rels["/ppt/presentation.xml"].append(("rId%d" % (9 + i), "slide", "slides/slide%d.xml" % i))
        rels[slide] = [("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")]
        if notes:
            note = "/ppt/notesSlides/notesSlide%d.xml" % i
            parts[note] = (PML + "notesSlide+xml", slide_xml("notes", notes))
            rels[slide].append(("rId2", "notesSlide", "../notesSlides/notesSlide%d.xml" % i))
            rels[note] = [("rId1", "notesMaster", "../notesMasters/notesMaster1.xml"),
                          ("rId2", "slide", "../slides/slide%d.xml" % i)]
    if notes:
        parts["/ppt/notesMasters/notesMaster1.xml"] = (PML + "notesMaster+xml", slide_xml("notesMaster", text_shape("n")))
        parts["/ppt/theme/theme2.xml"] = (TYPES + "theme+xml", '<a:theme xmlns:a="%s" name="N"/>' % A)
        rels["/ppt/presentation.xml"].append(("rId3", "notesMaster", "notesMasters/notesMaster1.xml"))
        rels["/ppt/notesMasters/notesMaster1.xml"] = [("rId1", "theme", "../theme/theme2.xml")]
    write_package(path, parts, rels)


def presentations(folder, scale):
    pptx(os.path.join(folder, "pptx-base.pptx"), text_shape("The quick brown fox") + text_shape("jumps over"))
    pptx(os.path.join(folder, "pptx-edit.pptx"), text_shape("The quick brown fox") + text_shape("leaps over"), "Bob")
    count = max(1, int(200_000 * scale))
    pptx(os.path.join(folder, "pptx-attributes.pptx"),
         text_shape("The quick brown fox") + text_shape("jumps over", attributes(count)))
    paragraphs = max(1, int(60_000_000 / len("<a:p/>") * scale))
    pptx(os.path.join(folder, "pptx-paragraphs.pptx"), text_shape("The quick brown fox") + shape("<a:p/>" * paragraphs))
    pptx(os.path.join(folder, "pptx-notes.pptx"), text_shape("The quick brown fox") + text_shape("jumps over"),
         notes=shape("<a:p><a:r><a:t>n</a:t></a:r></a:p>" * 50), slides=max(1, int(10_000 * scale)))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    scale = float(sys.argv[2]) if len(sys.argv) == 3 else 1.0
    os.makedirs(folder, exist_ok=True)
    word_documents(folder, scale)
    presentations(folder, scale)


if __name__ == "__main__":
    main()
