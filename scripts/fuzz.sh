#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given time:
#   scripts/fuzz.sh [seconds-per-target]      (default 60)
# Environment: DOVETEL_FUZZ_TARGETS (names, default all), DOVETEL_FUZZ_PARALLEL
# (fuzzers at once, default 2), DOVETEL_CORPUS_DIR (third-party seeds,
# default ../shared/corpus; read in place, copied into a temporary folder).
# What the fuzzers learn stays in build-fuzz/corpus/<target> for the next
# run. Crash, timeout and memory-limit inputs are kept under the findings
# folder printed at the start; the script ends with 1 when a target found one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
parallel=${DOVETEL_FUZZ_PARALLEL:-2}
targets=(${DOVETEL_FUZZ_TARGETS:-archive xml_part text_merge docx_plain docx_package docx_merge pptx_package pptx_merge})
corpus=${DOVETEL_CORPUS_DIR:-$root/../shared/corpus}

command -v clang++ > /dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 2; }
command -v python3 > /dev/null || { echo "fuzz.sh: python3 is needed to build the seed documents" >&2; exit 2; }
scripts/build.sh build-fuzz -DDOVETEL_FUZZ=ON -DDOVETEL_TESTS=OFF -DDOVETEL_SANITIZE=OFF \
  -DCMAKE_CXX_COMPILER=clang++ > /dev/null

findings="$root/build-fuzz/findings/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$findings"
echo "fuzz findings folder: $findings"
seeds=$(mktemp -d "${TMPDIR:-/tmp}/dovetel-fuzz-seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT

# Seeds: the committed regression inputs, small documents built here and
# the third-party documents (archives whole, their XML parts for the XML
# target).
python3 - "$seeds" "$corpus" "$root/fuzz/regression" <<'EOF'
import hashlib, os, shutil, sys, zipfile
seeds, corpus, regression = sys.argv[1:4]
targets = ["archive", "xml_part", "text_merge", "docx_plain", "docx_package", "docx_merge", "pptx_package",
           "pptx_merge"]
for t in targets:
    os.makedirs(os.path.join(seeds, t), exist_ok=True)
    src = os.path.join(regression, t)
    for name in sorted(os.listdir(src)) if os.path.isdir(src) else []:
        shutil.copy(os.path.join(src, name), os.path.join(seeds, t, name))

def put(target, data):
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(seeds, target, name), "wb") as f:
        f.write(data)

W = b'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
R = b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
DOC_REL = b"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
def package(body, notes=None, extra_rels=b""):
    import io
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", b'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", b'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="' + DOC_REL + b'officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", b'<?xml version="1.0"?><w:document ' + W + R + b"><w:body>" + body + b"</w:body></w:document>")
        rels = b'<Relationship Id="rId9" Type="' + DOC_REL + b'hyperlink" Target="http://example.com/" TargetMode="External"/>' + extra_rels
        if notes:
            rels += b'<Relationship Id="rId2" Type="' + DOC_REL + b'footnotes" Target="footnotes.xml"/>'
            z.writestr("word/footnotes.xml", b"<w:footnotes " + W + b">" + notes + b"</w:footnotes>")
        z.writestr("word/_rels/document.xml.rels", b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + b"</Relationships>")
    return out.getvalue()

bodies = [
    b"<w:p><w:r><w:t>plain</w:t></w:r></w:p>",
    b'<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item</w:t><w:tab/><w:br/></w:r></w:p>',
    b'<w:p><w:hyperlink r:id="rId9"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:ins w:id="1"><w:r><w:t>in</w:t></w:r></w:ins><w:del w:id="2"><w:r><w:delText>out</w:delText></w:r></w:del></w:p>',
    b'<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>',
    b'<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>',
]
# Main documents for the merge target, which puts them into its own small
# packages: base, leg 1 and leg 2 separated by 0x1e.
def main_document(body):
    return b'<?xml version="1.0"?><w:document ' + W + R + b"><w:body>" + body + b"</w:body></w:document>"
for i, body in enumerate(bodies):
    other = bodies[(i + 1) % len(bodies)]
    put("docx_merge", main_document(body) + b"\x1e" + main_document(body + other) + b"\x1e" + main_document(other + body))
    put("docx_merge", main_document(body + other) + b"\x1e" + main_document(body) + b"\x1e" + main_document(other))
    put("docx_merge", main_document(body) + b"\x1e" + main_document(body) + b"\x1e" + main_document(other))
sectioned = b'<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:headerReference w:type="default" r:id="rId6"/></w:sectPr>'
put("docx_merge", main_document(sectioned) + b"\x1e" + main_document(bodies[2] + sectioned) + b"\x1e" + main_document(sectioned + bodies[3]))

notes = b'<w:footnote w:id="1"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>'
for i, body in enumerate(bodies):
    doc = package(body, notes if i == 4 else None)
    put("docx_plain", doc)
    put("docx_package", doc)
    put("archive", doc)
    with zipfile.ZipFile(__import__("io").BytesIO(doc)) as z:
        for name in z.namelist():
            put("xml_part", z.read(name))

# First slides for the presentation merge target, which puts them into its
# own small packages: base, leg 1 and leg 2 separated by 0x1e.
P = b'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
def shape(text, extra=b""):
    return (b'<p:sp><p:nvSpPr><p:cNvPr id="2" name="T"/><p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr>'
            b"<p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-US\"" + extra + b"/><a:t>" + text +
            b"</a:t></a:r></a:p></p:txBody></p:sp>")
def slide(*shapes):
    return b'<?xml version="1.0"?><p:sld ' + P + b"><p:cSld><p:spTree>" + b"".join(shapes) + b"</p:spTree></p:cSld></p:sld>"
shapes = [shape(b"one"), shape(b"two", b' b="1"'), shape(b"three"),
          b'<p:grpSp><p:nvGrpSpPr><p:cNvPr id="5" name="G"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' + shape(b"in") + b"</p:grpSp>",
          b'<p:pic><p:nvPicPr><p:cNvPr id="7" name="P"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId1"/></p:blipFill><p:spPr/></p:pic>']
for i, s in enumerate(shapes):
    other = shapes[(i + 1) % len(shapes)]
    put("pptx_merge", slide(s) + b"\x1e" + slide(s, other) + b"\x1e" + slide(other, s))
    put("pptx_merge", slide(s, other) + b"\x1e" + slide(s) + b"\x1e" + slide(other))
    put("pptx_merge", slide(s) + b"\x1e" + slide(s) + b"\x1e" + slide(other))

texts = [
    (b"one\ntwo\nthree\n", b"one\n2\nthree\n", b"one\ntwo\nthree\nfour\n"),
    (b"a\r\nb\r\n", b"a\r\nb\r\nc\r\n", b"z\r\na\r\nb\r\n"),
    (b"same\n", b"left\n", b"right\n"),
    (b"", b"new\n", b""),
    (b"x\ny\nz", b"x\nz", b"y\nz"),
]
for base, leg1, leg2 in texts:
    put("text_merge", base + b"\x1e" + leg1 + b"\x1e" + leg2)

# Third-party documents below 100 KiB (larger ones slow the fuzzers down
# more than they teach them): archives as they are, XML parts of the
# first hundred, first slides of the presentations for the merge.
documents = []
for folder in ("docx", "pptx", "bad"):
    path = os.path.join(corpus, folder)
    if os.path.isdir(path):
        documents += sorted(os.path.join(path, n) for n in os.listdir(path))
documents = [d for d in documents if os.path.getsize(d) < (100 << 10)]
for d in documents:
    with open(d, "rb") as f:
        data = f.read()
    put("archive", data)
    if d.endswith(".docx") or "/bad/" in d:
        put("docx_plain", data)
        put("docx_package", data)
    if d.endswith(".pptx") or "/bad/" in d:
        put("pptx_package", data)
for d in documents[:100]:
    try:
        with zipfile.ZipFile(d) as z:
            for info in z.infolist():
                if info.file_size < (64 << 10) and info.filename.endswith((".xml", ".rels")):
                    put("xml_part", z.read(info))
    except Exception:
        pass
# Slides of the presentations, each with a changed copy as one leg.
for d in [d for d in documents if d.endswith(".pptx")][:40]:
    try:
        with zipfile.ZipFile(d) as z:
            for name in [n for n in z.namelist() if n.startswith("ppt/slides/slide") and n.endswith(".xml")][:2]:
                s = z.read(name)
                if len(s) < (32 << 10):
                    changed = s.replace(b"<a:t>", b"<a:t>x", 1)
                    put("pptx_merge", s + b"\x1e" + s + b"\x1e" + changed)
                    put("pptx_merge", s + b"\x1e" + changed + b"\x1e" + s.replace(b"</p:spTree>", shapes[0] + b"</p:spTree>", 1))
    except Exception:
        pass
EOF

# The targets write each input to a scratch file, as the program reads its
# inputs from disk: memory-backed when there is such a folder.
fuzz_tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm

run_target() {
  local target=$1
  local learned="$root/build-fuzz/corpus/$target"
  local options=()
  case $target in
    xml_part|docx_plain) options=(-dict="$root/fuzz/ooxml.dict") ;;
    # A merge runs through some 20000 edges: the entropic schedule's
    # bookkeeping of that many features took half of each execution.
    docx_merge|pptx_merge) options=(-dict="$root/fuzz/ooxml.dict" -entropic=0) ;;
    text_merge) options=(-max_len=4096) ;; # the seeds are short texts
  esac
  mkdir -p "$learned" "$findings/$target"
  TMPDIR="$fuzz_tmp" "$root/build-fuzz/bin/fuzz_$target" "$learned" "$seeds/$target" "${options[@]}" \
    -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/$target/" > "$findings/$target.log" 2>&1
}

summary() {
  local target=$1 status=$2
  local log="$findings/$target.log"
  local runs edges found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$findings/$target" -type f | wc -l)
  printf '%-11s %5ss  runs %-10s edges %-6s findings %s%s\n' "$target" "$seconds" "${runs:-?}" "${edges:-?}" \
    "$found" "$([ "$status" -ne 0 ] && echo "  (exit $status, see $log)")"
  [ "$status" -eq 0 ] && [ "$found" -eq 0 ]
}

failed=0
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  batch=("${targets[@]:i:parallel}")
  pids=()
  for target in "${batch[@]}"; do
    run_target "$target" &
    pids+=($!)
  done
  for j in "${!batch[@]}"; do
    status=0
    wait "${pids[$j]}" || status=$?
    summary "${batch[$j]}" "$status" || failed=1
  done
done
exit $failed
