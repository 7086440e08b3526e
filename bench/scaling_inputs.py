#!/usr/bin/env python3
"""Writes the three inputs (base, leg1, leg2) of a three-way merge whose
size grows with a count, for measuring how the merge scales:

  scaling_inputs.py <structure> <count> <folder>
  scaling_inputs.py --list

writes <folder>/base.docx, leg1.docx and leg2.docx (.pptx, .zip, .txt for
the structures of other kinds). Every generated item is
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
  header-footer, custom-xml (.docx), empty-slides, notes-slides
  (.pptx), zip-entries, zip-prefix (.zip), text-lines (.txt): see each
  function. `scaling_inputs.py --digest <file>` prints the digest by which
  results are compared. `scaling_inputs.py --kind <structure>` prints the extension
  and merge profile of its inputs.

A structure is a function (folder, count) that writes the three packages."""

import hashlib
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ooxml_packages import R, W, WML, docx, presentation, text_shape  # noqa: E402


def run(text, properties=""):
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (properties, text)


def body_text(i):
    return "Body paragraph %d telling part %d of the story." % (i, i)


def note_text(i):
    return "Note %d cites source %d, page %d." % (i, i, i * 7 % 1000)


def write_legs(folder, make):
    """make(role) returns (body, extra parts, extra relationships[, section])."""
    os.makedirs(folder, exist_ok=True)
    for role, author in (("base", "Ann"), ("leg1", "Bob"), ("leg2", "Cid")):
        made = make(role)
        docx(os.path.join(folder, role + ".docx"), made[0], author, *made[1:])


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


def header_footer(folder, count):
    """<count> header and <count> footer parts related from the main part;
    the document's one section uses the last pair. Leg 1 edits header 10, leg 2
    footer count-10."""
    def make(role):
        edited = far_apart(count).get(role)
        parts, rels = {}, []
        for i in range(count):
            for kind, root in (("header", "hdr"), ("footer", "ftr")):
                text = "%s %d of section %d" % (kind.capitalize(), i, i)
                if i == edited and (kind == "header") == (role == "leg1"):
                    text += " edited by " + role
                parts["/word/%s%d.xml" % (kind, i)] = (
                    WML + kind + "+xml",
                    '<w:%s xmlns:w="%s" xmlns:r="%s"><w:p>%s</w:p></w:%s>' % (root, W, R, run(text), root))
                rels.append(("rId%s%d" % (kind[0], i), kind, "%s%d.xml" % (kind, i)))
        last = count - 1
        section = ('<w:headerReference w:type="default" r:id="rIdh%d"/>'
                   '<w:footerReference w:type="default" r:id="rIdf%d"/>' % (last, last))
        return "".join("<w:p>%s</w:p>" % run(body_text(i)) for i in range(3)), parts, rels, section
    write_legs(folder, make)


def custom_xml(folder, count):
    """<count> customXml parts related from the main part; the legs edit
    items 10 and count-10."""
    def make(role):
        edited = far_apart(count).get(role)
        parts, rels = {}, []
        for i in range(count):
            value = "value %d%s" % (i, " edited by " + role if i == edited else "")
            parts["/customXml/item%d.xml" % i] = (
                "application/xml", '<data xmlns="urn:example:item%d"><field>%s</field></data>' % (i, value))
            rels.append(("rIdC%d" % i, "customXml", "../customXml/item%d.xml" % i))
        return "".join("<w:p>%s</w:p>" % run(body_text(i)) for i in range(3)), parts, rels
    write_legs(folder, make)


# --- Presentations ---


def write_decks(folder, make):
    """make(role) returns (slides, notes)."""
    os.makedirs(folder, exist_ok=True)
    for role, author in (("base", "Ann"), ("leg1", "Bob"), ("leg2", "Cid")):
        slides, notes = make(role)
        presentation(os.path.join(folder, role + ".pptx"), author, slides, notes)


def empty_slides(folder, count):
    """<count> slides with empty shape trees; each leg adds a shape to two
    slides of its own, none next to the other leg's."""
    edited = {"leg1": (10, count // 2 - 5), "leg2": (count // 2 + 5, max(0, count - 10))}

    def make(role):
        slides = [""] * count
        for i in edited.get(role, ()):
            slides[i] = text_shape(2, "Added by %s to slide %d" % (role, i))
        return slides, None
    write_decks(folder, make)


def notes_slides(folder, count):
    """<count> slides, each with one text shape and its own notes slide; the
    legs edit the notes of slides 10 and count-10."""
    def make(role):
        edited = far_apart(count).get(role)
        slides = [text_shape(2, "Slide %d about topic %d" % (i, i)) for i in range(count)]
        notes = [text_shape(2, "Speaker notes %d for topic %d%s" % (i, i, " edited by " + role if i == edited else ""))
                 for i in range(count)]
        return slides, notes
    write_decks(folder, make)


# --- Archives and plain text ---

def write_zip(path, entries):
    """entries: (name, bytes), written in name order with a fixed time."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in sorted(entries):
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def write_archives(folder, make):
    os.makedirs(folder, exist_ok=True)
    for role in ("base", "leg1", "leg2"):
        write_zip(os.path.join(folder, role + ".zip"), make(role))


def zip_entries(folder, count, prefix="d"):
    """<count> small entries; each leg changes two and adds one."""
    changed = {"leg1": (10, count // 2), "leg2": (count // 2 + 1, max(0, count - 10))}

    def make(role):
        entries = [("%s%03d/entry%07d.txt" % (prefix, i % 1000, i), b"entry %d\n" % i) for i in range(count)]
        for i in changed.get(role, ()):
            entries[i] = (entries[i][0], b"entry %d changed by %s\n" % (i, role.encode()))
        if role != "base":
            entries.append(("%snew/added-by-%s.txt" % (prefix, role), b"added\n"))
        return entries
    write_archives(folder, make)


def zip_prefix(folder, count):
    """zip_entries under one shared path prefix of 843 bytes."""
    prefix = "/".join("folder%02d-%s" % (i, "x" * 12) for i in range(40))
    prefix = (prefix + "/" + "y" * 843)[:842] + "/"
    zip_entries(folder, count, prefix)


def text_lines(folder, count):
    """<count> lines of one character each, drawn from a varied alphabet
    (runs of equal lines are unavoidable); each leg changes one line and
    inserts one, far apart."""
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    state = 58
    lines = []
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        lines.append(alphabet[(state >> 16) % len(alphabet)])
    os.makedirs(folder, exist_ok=True)
    for role in ("base", "leg1", "leg2"):
        mine = list(lines)
        if role == "leg1":
            mine[count // 4] = "#"
            mine.insert(count // 3, "@")
        elif role == "leg2":
            mine[3 * count // 4] = "%"
            mine.insert(2 * count // 3, "&")
        with open(os.path.join(folder, role + ".txt"), "w") as f:
            f.write("\n".join(mine) + "\n")


STRUCTURES = {
    "footnotes": notes("footnote"),
    "footnotes-body": footnotes_body,
    "endnotes": notes("endnote"),
    "hyperlinks": hyperlinks,
    "runs": runs,
    "header-footer": header_footer,
    "custom-xml": custom_xml,
    "empty-slides": empty_slides,
    "notes-slides": notes_slides,
    "zip-entries": zip_entries,
    "zip-prefix": zip_prefix,
    "text-lines": text_lines,
}

# The file kind of each structure's inputs: extension and merge profile.
KINDS = {
    "empty-slides": ("pptx", "pptx-vessa-1.0"),
    "notes-slides": ("pptx", "pptx-vessa-1.0"),
    "zip-entries": ("zip", "zip-vessa-1.0"),
    "zip-prefix": ("zip", "zip-vessa-1.0"),
    "text-lines": ("txt", "text-vessa-1.0"),
}


def digest(path):
    """The SHA-256 of a merged package's entries (names, order, compression,
    extra fields, bytes), the merge time and the program's revision masked;
    of a text file, its bytes."""
    h = hashlib.sha256()
    if not zipfile.is_zipfile(path):
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            data = re.sub(rb"<dcterms:modified[^<]*</dcterms:modified>", b"", z.read(info))
            data = re.sub(rb"Rev\. \S+ \([0-9/]+\)", b"Rev.", data)
            h.update(info.filename.encode() + b"\0" + bytes([info.compress_type]) + info.extra + b"\0" + data + b"\0")
    return h.hexdigest()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--digest":
        print(digest(sys.argv[2]))
        return
    if sys.argv[1:] == ["--list"]:
        print("\n".join(STRUCTURES))
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--kind" and sys.argv[2] in STRUCTURES:
        print(*KINDS.get(sys.argv[2], ("docx", "docx-vessa-1.0")))
        return
    if len(sys.argv) != 4 or sys.argv[1] not in STRUCTURES:
        sys.exit(__doc__)
    STRUCTURES[sys.argv[1]](sys.argv[3], int(sys.argv[2]))


if __name__ == "__main__":
    main()
