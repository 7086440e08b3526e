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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ooxml_packages as package  # noqa: E402
from ooxml_packages import CORE, R, TYPES, W, core, presentation, write_package  # noqa: E402


def attributes(count):
    return "".join(' a%d="%d"' % (i, i % 10) for i in range(count))


# --- Word-processing documents ---

def docx(path, body, author="Ann", headers=(), encoding="UTF-8"):
    """headers: the content of each header part, all referenced by the body's section;
    encoding: the encoding of the main document part, declared and used."""
    references = "".join('<w:headerReference w:type="%s" r:id="rIdH%d"/>' % (kind, i)
                         for i, kind in enumerate(["default", "first", "even"][:len(headers)]))
    parts = {"/word/header%d.xml" % i: (TYPES + "wordprocessingml.header+xml",
                                        '<w:hdr xmlns:w="%s" xmlns:r="%s">%s</w:hdr>' % (W, R, content))
             for i, content in enumerate(headers)}
    rels = [("rIdH%d" % i, "header", "header%d.xml" % i) for i in range(len(headers))]
    package.docx(path, body, author, parts, rels, references, encoding)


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

def shape(paragraphs, extra=""):
    return "<p:sp%s><p:txBody><a:bodyPr/>%s</p:txBody></p:sp>" % (extra, paragraphs)


def text_shape(text, extra=""):
    return shape('<a:p><a:r><a:rPr lang="en-US"/><a:t>%s</a:t></a:r></a:p>' % text, extra)


def pptx(path, shapes, author="Ann", notes=None, slides=1):
    """notes: the shapes of every slide's notes slide; slides: how many
    slides hold the shapes."""
    presentation(path, author, [shapes] * slides, [notes] * slides if notes else None)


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
