"""Writers of small word-processing and presentation packages for the
generated benchmark inputs (hostile_inputs.py, scaling_inputs.py)."""

import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
TYPES = "application/vnd.openxmlformats-officedocument."
WML = TYPES + "wordprocessingml."
PML = TYPES + "presentationml."
CORE = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"
NAMESPACES = ' xmlns:a="%s" xmlns:p="%s" xmlns:r="%s"' % (A, P, R)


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
    """parts: {name: (content type, text)}; rels: {source part or "/": [(id, type, target)]}.
    Every entry has the same fixed time, so that the inputs, and the merged
    results, do not depend on when they were written."""
    overrides = "".join('<Override PartName="%s" ContentType="%s"/>' % (name, kind)
                        for name, (kind, _) in sorted(parts.items()))
    entries = [("[Content_Types].xml",
                '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                '<Default Extension="xml" ContentType="application/xml"/>' + overrides + "</Types>")]
    for source, items in sorted(rels.items()):
        folder, _, leaf = source[1:].rpartition("/")
        name = "_rels/.rels" if source == "/" else (folder + "/" if folder else "") + "_rels/" + leaf + ".rels"
        entries.append((name, relationships(items)))
    entries += [(name[1:], text) for name, (_, text) in sorted(parts.items())]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, text in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text)


def core(author):
    return ("application/vnd.openxmlformats-package.core-properties+xml",
            '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
            ' xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"'
            ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:creator>Ann</dc:creator>'
            '<cp:lastModifiedBy>%s</cp:lastModifiedBy><dcterms:modified xsi:type="dcterms:W3CDTF">'
            '2020-01-01T00:00:00Z</dcterms:modified></cp:coreProperties>' % author)


def docx(path, body, author, extra_parts=None, extra_rels=(), section="", encoding="UTF-8"):
    """A word-processing package: body is the content of w:body, extra_parts
    maps part names to (content type, XML), extra_rels are the main part's
    relationships beyond none (id, type, target[, mode]), section the
    content of the body's w:sectPr, encoding that of the main part,
    declared and used."""
    document = ('<?xml version="1.0" encoding="%s" standalone="yes"?>\n'
                '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s<w:sectPr>%s</w:sectPr></w:body></w:document>'
                % (encoding, W, R, body, section))
    if encoding != "UTF-8":
        document = document.encode({"UTF-16": "utf-16", "IBM037": "cp037"}[encoding])
    parts = {"/word/document.xml": (WML + "document.main+xml", document), "/docProps/core.xml": core(author)}
    parts.update(extra_parts or {})
    rels = {"/": [("rId1", "officeDocument", "word/document.xml"),
                  ("rId2", CORE, "docProps/core.xml")]}
    if extra_rels:
        rels["/word/document.xml"] = list(extra_rels)
    write_package(path, parts, rels)


def text_shape(number, text):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="Text %d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>'
            '<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang="en-US"/><a:t>%s</a:t></a:r></a:p></p:txBody></p:sp>'
            % (number, number, text))


def slide_xml(root, shapes):
    return ('<p:%s%s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            '<p:grpSpPr/>%s</p:spTree></p:cSld></p:%s>' % (root, NAMESPACES, shapes, root))


def presentation(path, author, slides, notes=None):
    """slides: the shapes of each slide; notes: the shapes of each slide's
    notes slide, or None for no notes slides."""
    ids = "".join('<p:sldId id="%d" r:id="rIdS%d"/>' % (256 + i, i) for i in range(len(slides)))
    notes_master = '<p:notesMasterIdLst><p:notesMasterId r:id="rIdN"/></p:notesMasterIdLst>' if notes else ""
    parts = {
        "/ppt/presentation.xml": (PML + "presentation.main+xml",
                                  '<p:presentation%s><p:sldMasterIdLst><p:sldMasterId id="2147483700" r:id="rId1"/>'
                                  '</p:sldMasterIdLst>%s<p:sldIdLst>%s</p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/>'
                                  '<p:notesSz cx="6858000" cy="9144000"/></p:presentation>'
                                  % (NAMESPACES, notes_master, ids)),
        "/ppt/slideLayouts/slideLayout1.xml": (PML + "slideLayout+xml", slide_xml("sldLayout", text_shape(2, "layout"))),
        "/ppt/slideMasters/slideMaster1.xml": (
            PML + "slideMaster+xml",
            slide_xml("sldMaster", text_shape(2, "master")).replace(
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
    if notes:
        parts["/ppt/notesMasters/notesMaster1.xml"] = (PML + "notesMaster+xml",
                                                        slide_xml("notesMaster", text_shape(2, "notes master")))
        rels["/ppt/notesMasters/notesMaster1.xml"] = [("rId1", "theme", "../theme/theme1.xml")]
        rels["/ppt/presentation.xml"].append(("rIdN", "notesMaster", "notesMasters/notesMaster1.xml"))
    for i, shapes in enumerate(slides):
        name = "/ppt/slides/slide%d.xml" % (i + 1)
        parts[name] = (PML + "slide+xml", slide_xml("sld", shapes))
        rels["/ppt/presentation.xml"].append(("rIdS%d" % i, "slide", name[5:]))
        rels[name] = [("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")]
        if notes:
            notes_name = "/ppt/notesSlides/notesSlide%d.xml" % (i + 1)
            parts[notes_name] = (PML + "notesSlide+xml", slide_xml("notes", notes[i]))
            rels[name].append(("rId2", "notesSlide", "../notesSlides/notesSlide%d.xml" % (i + 1)))
            rels[notes_name] = [("rId1", "notesMaster", "../notesMasters/notesMaster1.xml"),
                                ("rId2", "slide", "../slides/slide%d.xml" % (i + 1))]
    write_package(path, parts, rels)
