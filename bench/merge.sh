#!/usr/bin/env bash
# Times merge mode side by side with a peer and prints medians, ratios and
# peak memory: bench/merge.sh [build folder] [runs] [cases] [reference]
# The build folder's dovetel-files is built first; a path to a program is
# taken as it is. Cases: all, text, zip, or one of clean100k, clean1m,
# overlap, rewrite.
#   text, clean 100k:  100,000 lines, 1% changed in each leg at scattered
#                      places that never meet;
#   text, clean 1M:    the same with 1,000,000 lines;
#   text, overlap:     100,000 lines, 10% changed in each leg at random
#                      places, so that many changes of the legs meet;
#   text, rewrite:     200,000 lines, leg 1 rewrites every line, leg 2
#                      changes 1% of them;
#   each against `git merge-file -p` on the same three files; where git
#   reports no conflict the two results must be byte-identical;
#   zip:  2,000 entries (100 MB), 20 entries changed in each leg, against an
#         entry-level three-way merge in Python's zipfile
#         (bench/zip_merge_peer.py); both results must hold the same entries.
# With a reference dovetel-files (another build, say main's) each case also
# runs it, in the same alternation, prints its figures and the ratio of this
# build to it, and its results must be byte-identical to this build's (zip
# entry times masked). Times are wall-clock medians, with the median of user
# plus system seconds beside them (the fairer figure on a loaded machine).
# The runs of a case alternate between the program and its peer. Needs git,
# python3, bc and /usr/bin/time; a Release build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-$root/build}
runs=${2:-5}
cases=${3:-all}
reference=${4:-}
[ -z "$reference" ] || reference=$(realpath "$reference")
if [ -f "$target" ] && [ -x "$target" ]; then
    exe=$(realpath "$target")
else
    build=$(cd "$target" && pwd)
    cmake --build "$build" --target dovetel-files -j "${DOVETEL_JOBS:-2}" > /dev/null
    exe="$build/bin/dovetel-files"
fi
peer="$root/bench/zip_merge_peer.py"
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

if [ "$cases" = all ] || [ "$cases" = zip ]; then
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

# One run of a command line: appends "seconds peak-KiB status cpu-seconds"
# to the file $1.
measure() {
    local into=$1 command=$2 start end status=0
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time.txt" bash -c "exec $command" > /dev/null 2>&1 || status=$?
    end=$(date +%s.%N)
    # Status 1 is a merge with conflicts.
    if [ "$status" -gt 1 ]; then
        echo "failed with status $status: $command" >&2
        exit 1
    fi
    awk -F': ' -v wall="$(echo "$end - $start" | bc -l)" -v status="$status" '
        /User time/ { cpu += $2 } /System time/ { cpu += $2 } /Maximum resident set size/ { kb = $2 }
        END { print wall, kb, status, cpu }' "$work/time.txt" >> "$into"
}

column() { awk -v c="$1" '{ print $c }' "$2" | median; }

# Runs the commands of a case in turns, the first command first in odd runs
# and last in even ones, and prints one line of figures per command, each
# after the first with its ratio to the first:
#   side_by_side <case> <label> <command line> [<label> <command line>]...
side_by_side() {
    local name=$1 labels=() commands=() count
    shift
    while [ $# -gt 0 ]; do labels+=("$1"); commands+=("$2"); shift 2; done
    count=${#commands[@]}
    rm -f "$work"/figures.*
    for run in $(seq "$runs"); do
        for k in $(seq 0 $((count - 1))); do
            [ $((run % 2)) -eq 1 ] || k=$((count - 1 - k))
            measure "$work/figures.$k" "${commands[$k]}"
        done
    done
    echo "$name ($runs runs)"
    local t0 c0
    t0=$(column 1 "$work/figures.0")
    c0=$(column 4 "$work/figures.0")
    for k in $(seq 0 $((count - 1))); do
        local t c m ratio=""
        t=$(column 1 "$work/figures.$k")
        c=$(column 4 "$work/figures.$k")
        m=$(column 2 "$work/figures.$k")
        [ "$k" -eq 0 ] || ratio=$(printf 'first / this %5.2f (cpu %5.2f)' "$(echo "$t0 / $t" | bc -l)" "$(echo "$c0 / $c" | bc -l)")
        printf '  %-22s %8.3f s  cpu %8.3f s  peak %7.1f MiB  status %s  %s\n' "${labels[$k]}" "$t" "$c" \
            "$(echo "$m / 1024" | bc -l)" "$(awk 'END { print $3 }' "$work/figures.$k")" "$ratio"
    done
}

flags="--log.directory '$work/logs' --log.level 5"

# A merge by dovetel-files, the build's or the reference's, into $3.
merge_line() {
    local exe=$1 profile=$2 result=$3 base=$4 leg1=$5 leg2=$6
    echo "'$exe' -m -p $profile -b '$base' -1 '$leg1' -2 '$leg2' -r '$result' $flags"
}

# One text case; the results must agree byte for byte when git finds no conflict.
text_case() {
    local name=$1 lines=()
    lines=("dovetel-files" "$(merge_line "$exe" text-vessa-1.0 "$name.out" "$name.base" "$name.leg1" "$name.leg2")")
    [ -z "$reference" ] ||
        lines+=("reference" "$(merge_line "$reference" text-vessa-1.0 "$name.ref" "$name.base" "$name.leg1" "$name.leg2")")
    lines+=("git merge-file -p" "sh -c \"git merge-file -p '$name.leg1' '$name.base' '$name.leg2' > '$name.git'; s=\\\$?; [ \\\$s -lt 128 ] || exit 2; [ \\\$s -eq 0 ] || exit 1\"")
    side_by_side "text $name" "${lines[@]}"
    if [ -n "$reference" ] && ! cmp -s "$name.out" "$name.ref"; then
        echo "    RESULTS DIFFER from the reference's" >&2
        exit 1
    fi
    if git merge-file -p "$name.leg1" "$name.base" "$name.leg2" > "$name.git" 2> /dev/null; then
        if cmp -s "$name.out" "$name.git"; then
            echo "    results byte-identical with git's"
        else
            echo "    RESULTS DIFFER from git's clean merge" >&2
            exit 1
        fi
    fi
}

# The SHA-256 of an archive with its entry times masked out.
masked() {
    python3 - "$1" <<'PY'
import hashlib, struct, sys, zipfile
data = bytearray(open(sys.argv[1], "rb").read())
with zipfile.ZipFile(sys.argv[1]) as z:
    infos = z.infolist()
for info in infos:
    data[info.header_offset + 10:info.header_offset + 14] = b"\0" * 4
pos = data.rfind(b"PK\x05\x06")
count, size, offset = struct.unpack("<HII", data[pos + 10:pos + 20])
for _ in range(count):
    data[offset + 12:offset + 16] = b"\0" * 4
    n, m, k = struct.unpack("<HHH", data[offset + 28:offset + 34])
    offset += 46 + n + m + k
print(hashlib.sha256(data).hexdigest())
PY
}

zip_case() {
    local lines=()
    lines=("dovetel-files" "$(merge_line "$exe" zip-vessa-1.0 out.zip base.zip leg1.zip leg2.zip)")
    [ -z "$reference" ] || lines+=("reference" "$(merge_line "$reference" zip-vessa-1.0 ref.zip base.zip leg1.zip leg2.zip)")
    lines+=("python zipfile" "python3 '$peer' base.zip leg1.zip leg2.zip peer.zip")
    side_by_side "zip" "${lines[@]}"
    python3 - <<'PY'
import zipfile
def content(name):
    with zipfile.ZipFile(name) as z:
        return {i.filename: z.read(i) for i in z.infolist()}
assert content("out.zip") == content("peer.zip"), "the two results hold different entries"
PY
    echo "    the same entries as the peer's"
    if [ -n "$reference" ]; then
        [ "$(masked out.zip)" = "$(masked ref.zip)" ] || { echo "    RESULTS DIFFER from the reference's" >&2; exit 1; }
        echo "    result identical to the reference's (entry times masked)"
    fi
}

for name in clean100k clean1m overlap rewrite; do
    case "$cases" in all | text | "$name") text_case "$name" ;; esac
done
case "$cases" in all | zip) zip_case ;; esac
