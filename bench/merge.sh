#!/usr/bin/env bash
# Times merge mode side by side with a peer and prints medians, ratios and
# peak memory: bench/merge.sh [build folder] [runs] [text|zip|all]
#   text, clean 100k:  100,000 lines, 1% changed in each leg at scattered
#                      places that never meet;
#   text, clean 1M:    the same with 1,000,000 lines;
#   text, overlap:     100,000 lines, 10% changed in each leg at random
#                      places, so that many changes of the legs meet;
#   text, rewrite:     200,000 lines, leg 1 rewrites every line, leg 2
#                      changes 1% of them;
#   each against `git merge-file -p` on the same three files; where git
#   reports no conflict the two results must be byte-identical;
#   zip:  2,000 entries (100 MB), 20 entries changed in each leg, against
#         listing, inflating and re-deflating the archive with unzip and zip.
# The runs of a case alternate between the program and its peer. Needs git,
# unzip, zip, python3 and /usr/bin/time; a Release build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cases=${3:-all}
cmake --build "$build" --target dovetel-files -j "${DOVETEL_JOBS:-2}" > /dev/null
exe="$build/bin/dovetel-files"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ "$cases" != zip ]; then
python3 - <<'PY'
import random

def lines_of(count):
    return ["line %d %s" % (i, "x" * (i % 40)) for i in range(count)]

def write(name, lines):
    with open(name, "w") as f:
        f.write("\n".join(lines) + "\n")

def scattered(lines, seed):
    # Leg 1 edits lines 0 mod 10, leg 2 lines 5 mod 10: scattered, never adjacent.
    r = random.Random(seed)
    out = list(lines)
    for i in r.sample(range(0 if seed == 1 else 5, len(lines), 10), len(lines) // 100):
        out[i] = out[i] + " changed by leg %d" % seed
    return out

def overlapping(lines, seed):
    r = random.Random(100 + seed)
    out = list(lines)
    for i in r.sample(range(len(lines)), len(lines) // 10):
        out[i] = out[i] + " changed by leg %d" % seed
    return out

for name, count in (("clean100k", 100000), ("clean1m", 1000000)):
    base = lines_of(count)
    write(name + ".base", base)
    write(name + ".leg1", scattered(base, 1))
    write(name + ".leg2", scattered(base, 2))

base = lines_of(100000)
write("overlap.base", base)
write("overlap.leg1", overlapping(base, 1))
write("overlap.leg2", overlapping(base, 2))

base = lines_of(200000)
write("rewrite.base", base)
write("rewrite.leg1", [line + " rewritten" for line in base])
write("rewrite.leg2", scattered(base, 2))
PY
fi

if [ "$cases" != text ]; then
python3 - <<'PY'
import random, zipfile
rng = random.Random(7)
entries = {"dir%02d/entry%04d.bin" % (i % 20, i): rng.randbytes(50000) for i in range(2000)}
def write(name, changed):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for key, value in entries.items():
            z.writestr(key, changed.get(key, value))
keys = sorted(entries)
write("base.zip", {})
write("leg1.zip", {k: b"leg1" + entries[k] for k in keys[0:200:10]})
write("leg2.zip", {k: b"leg2" + entries[k] for k in keys[1000:1200:10]})
PY
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run of the command: appends "seconds peak-KiB status" to the file $1.
measure() {
    local into=$1 start end status=0
    shift
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2>&1 || status=$?
    end=$(date +%s.%N)
    # Status 1 is a merge with conflicts.
    if [ "$status" -gt 1 ]; then
        echo "failed with status $status: $*" >&2
        exit 1
    fi
    local peak
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    echo "$(echo "$end - $start" | bc -l) $peak $status" >> "$into"
}

column() { awk -v c="$1" '{ print $c }' "$2" | median; }

# Runs the program and its peer alternately and prints one line of figures:
#   side_by_side <label> <peer label> -- <program...> -- <peer...>
side_by_side() {
    local label=$1 peerLabel=$2
    shift 3
    local mine=() peer=()
    while [ "$1" != -- ]; do mine+=("$1"); shift; done
    shift
    peer=("$@")
    rm -f "$work/mine.txt" "$work/peer.txt"
    for run in $(seq "$runs"); do
        if [ $((run % 2)) -eq 1 ]; then
            measure "$work/mine.txt" "${mine[@]}"
            measure "$work/peer.txt" "${peer[@]}"
        else
            measure "$work/peer.txt" "${peer[@]}"
            measure "$work/mine.txt" "${mine[@]}"
        fi
    done
    local t1 t2 m1 m2
    t1=$(column 1 "$work/mine.txt")
    t2=$(column 1 "$work/peer.txt")
    m1=$(column 2 "$work/mine.txt")
    m2=$(column 2 "$work/peer.txt")
    printf '%-22s %8.3f s  %-22s %8.3f s  ratio %6.2f  peak %6.0f / %5.0f MiB (%.2f)  status %s / %s\n' \
        "$label" "$t1" "$peerLabel" "$t2" "$(echo "$t1 / $t2" | bc -l)" \
        "$(echo "$m1 / 1024" | bc -l)" "$(echo "$m2 / 1024" | bc -l)" "$(echo "$m1 / $m2" | bc -l)" \
        "$(awk 'END { print $3 }' "$work/mine.txt")" "$(awk 'END { print $3 }' "$work/peer.txt")"
}

flags=(--log.directory "$work/logs" --log.level 5)

# One text case; the results must agree byte for byte when git finds no conflict.
text_case() {
    local name=$1
    side_by_side "text $name" "git merge-file -p" -- \
        "$exe" -m -p text-vessa-1.0 -b "$name.base" -1 "$name.leg1" -2 "$name.leg2" -r "$name.out" "${flags[@]}" -- \
        sh -c "git merge-file -p '$name.leg1' '$name.base' '$name.leg2' > '$name.git'; s=\$?; [ \$s -lt 128 ] || exit 2; [ \$s -eq 0 ] || exit 1"
    if git merge-file -p "$name.leg1" "$name.base" "$name.leg2" > "$name.git" 2> /dev/null; then
        if cmp -s "$name.out" "$name.git"; then
            echo "    results byte-identical"
        else
            echo "    RESULTS DIFFER from git's clean merge" >&2
            exit 1
        fi
    fi
}

repack() {
    rm -rf unpacked repacked.zip && mkdir unpacked && unzip -l base.zip > /dev/null && unzip -q base.zip -d unpacked &&
        (cd unpacked && zip -qr ../repacked.zip .)
}

if [ "$cases" != zip ]; then
    for name in clean100k clean1m overlap rewrite; do
        text_case "$name"
    done
fi
if [ "$cases" != text ]; then
    export -f repack
    side_by_side "zip" "unzip -l, unzip, zip" -- \
        "$exe" -m -p zip-vessa-1.0 -b base.zip -1 leg1.zip -2 leg2.zip -r out.zip "${flags[@]}" -- \
        bash -c repack
fi
