#!/usr/bin/env python3
"""Writes the three inputs (base, leg1, leg2) of a three-way merge whose
size grows with a count, for measuring how the merge scales:

  scaling_inputs.py <structure> <count> <folder>
  scaling_inputs.py --list

writes <folder>/base.docx, leg1.docx and leg2.docx. Every generated item is
distinct (no two equal paragraphs, notes, links or runs), the legs edit items
far apart so that both edits are kept. Structures (STRUCTURES below):

  footnotes       <count> paragraphs, each with a reference to its own
                  footnote; leg 1 edits footnote 10, leg 2 footnote count-10
  footnotes-body  the same document; the legs edit only body paragraphs 10
                  and count-10
  endnotes        as footnotes, with endnotes
  hyperlinks      <count> paragraphs, each a w:hyperlink to its own external
                  relationship; each leg retargets one link (10, count-10)
                  and adds a paragraph with a new link
  runs            one paragraph of <count> runs, bold and plain alternating;
                  the legs edit the text of runs 10 and count-10

A structure is a function (folder, count) that writes the three packages."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_inputs import CORE, R, TYPES, W, core, write_package  # noqa: E402

WML = TYPES + "wordprocessingml."


def docx(path, body, author, extra_parts=None, extra_rels=()):
    """A word-processing package: body is the content of w:body, extra_parts
    maps part names to (content type, XML), extra_rels are the main part's
    relationships beyond none (id, type, target[, mode])."""
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s<w:sectPr/></w:body></w:document>' % (W, R, body))
    parts = {"/word/document.xml": (WML + "document.main+xml", document), "/docProps/core.xml": core(author)}
    parts.update(extra_parts or {})
    rels = {"/": [("rId1", "officeDocument", "word/document.xml"),
                  ("rId2", CORE, "docProps/core.xml")]}
    if extra_rels:
        rels["/word/document.xml"] = list(extra_rels)
    write_package(path, parts, rels)


def run(text, properties=""):
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (properties, text)


def body_text(i):
    return "Body paragraph %d telling part %d of the story." % (i, i)


def note_text(i):
    return "Note %d cites source %d, page %d." % (i, i, i * 7 % 1000)


def write_legs(folder, make):
    """make(role) returns (body, author, extra parts, extra relationships)."""
    os.makedirs(folder, exist_ok=True)
    for role, author in (("base", "Ann"), ("leg1", "Bob"), ("leg2", "Cid")):
        body, parts, rels = make(role)
        docx(os.path.join(folder, role + ".docx"), body, author, parts, rels)


def notes_document(count, body_edits, note_edits, kind="footnote"):
    """The body and notes part (kind footnote or endnote) of a document of
    count paragraphs, each with its own note; body_edits and note_edits map
    an index to a replacement text."""
    style = kind[0].upper() + kind[1:] + "Reference"
    paragraphs = "".join(
        '<w:p>%s<w:r><w:rPr><w:rStyle w:val="%s"/></w:rPr><w:%sReference w:id="%d"/></w:r></w:p>'
        % (run(body_edits.get(i, body_text(i))), style, kind, i + 1) for i in range(count))
    notes = "".join(
        '<w:%s w:id="%d"><w:p><w:r><w:%sRef/></w:r>%s</w:p></w:%s>'
        % (kind, i + 1, kind, run(note_edits.get(i, note_text(i))), kind) for i in range(count))
    part = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:%ss xmlns:w="%s" xmlns:r="%s">'
            '<w:%s w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:%s>'
            '<w:%s w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r>'
            '</w:p></w:%s>%s</w:%ss>' % (kind, W, R, kind, kind, kind, kind, notes, kind))
    return (paragraphs, {"/word/%ss.xml" % kind: (WML + "%ss+xml" % kind, part)},
            [("rIdN", kind + "s", kind + "s.xml")])


def far_apart(count):
    return {"leg1": 10, "leg2": max(0, count - 10)}


def notes(kind):
    def write(folder, count):
        def make(role):
            edit = {far_apart(count)[role]: "Note edited by %s." % role} if role != "base" else {}
            return notes_document(count, {}, edit, kind)
        write_legs(folder, make)
    return write


def footnotes_body(folder, count):
    def make(role):
        edit = {far_apart(count)[role]: "Body paragraph edited by %s." % role} if role != "base" else {}
        return notes_document(count, edit, {})
    write_legs(folder, make)


def hyperlinks(folder, count):
    def link(i, target_role=None):
        suffix = "-moved-by-" + target_role if target_role else ""
        return ("rIdL%d" % i, "hyperlink", "https://example.com/page/%d%s" % (i, suffix), "External")

    def paragraph(i, text=None):
        return '<w:p><w:hyperlink r:id="rIdL%d">%s</w:hyperlink></w:p>' % (
            i, run(text or "Link %d to page %d" % (i, i), '<w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr>'))

    def make(role):
        edited = far_apart(count).get(role)
        rels = [link(i, role if i == edited else None) for i in range(count)]
        paragraphs = [paragraph(i) for i in range(count)]
        if role != "base":
            # Each leg adds a link of its own, near the one it retargets.
            added = count + (1 if role == "leg1" else 2)
            rels.append(link(added))
            paragraphs.insert(edited + 1, paragraph(added, "Link added by %s" % role))
        return "".join(paragraphs), {}, rels
    write_legs(folder, make)


def base36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    text = ""
    while True:
        n, d = divmod(n, 36)
        text = digits[d] + text
        if not n:
            return text


def runs(folder, count):
    # Short words, so that 120,000 runs stay within the text size of a
    # word-level merge.
    def make(role):
        edited = far_apart(count).get(role)
        items = "".join(
            run(("r%s edited by %s " % (base36(i), role)) if i == edited else "r%s " % base36(i),
                "<w:rPr><w:b/></w:rPr>" if i % 2 else "")
            for i in range(count))
        return "<w:p>%s</w:p>" % items, {}, []
    write_legs(folder, make)


STRUCTURES = {
    "footnotes": notes("footnote"),
    "footnotes-body": footnotes_body,
    "endnotes": notes("endnote"),
    "hyperlinks": hyperlinks,
    "runs": runs,
}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(STRUCTURES))
        return
    if len(sys.argv) != 4 or sys.argv[1] not in STRUCTURES:
        sys.exit(__doc__)
    STRUCTURES[sys.argv[1]](sys.argv[3], int(sys.argv[2]))


if __name__ == "__main__":
    main()
