#!/usr/bin/env bash
# Times the zip merge side by side with an entry-level three-way merge in
# Python's zipfile (bench/zip_merge_peer.py) on the same inputs, in paired
# runs, and prints medians, the ratio and peak memory:
#   bench/zip_merge.sh [build folder] [runs] [reference dovetel-files]
# Inputs: 2,000 entries of 50,000 random bytes (100 MB), 20 entries changed
# in each leg. Both results must hold the same entries; with a reference
# program (another build) its result must be byte-identical to this one's
# once the entry times are masked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
reference=${3:-}
cmake --build "$build" --target dovetel-files -j "${DOVETEL_JOBS:-3}" > /dev/null
exe="$build/bin/dovetel-files"
peer="$root/bench/zip_merge_peer.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import random, zipfile
rng = random.Random(7)
entries = {"dir%02d/entry%04d.bin" % (i % 20, i): rng.randbytes(50000) for i in range(2000)}
keys = sorted(entries)
def write(name, changed):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for key, value in entries.items():
            z.writestr(key, changed.get(key, value))
write("base.zip", {})
write("leg1.zip", {k: b"leg1" + entries[k] for k in keys[0:200:10]})
write("leg2.zip", {k: b"leg2" + entries[k] for k in keys[1000:1200:10]})
PY

# Runs the command under /usr/bin/time; prints "seconds kilobytes".
measure() {
    local status=0
    /usr/bin/time -v -o time.txt "$@" > /dev/null 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "failed with status $status: $*" >&2
        exit 1
    fi
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
                /Maximum resident set size/ { kb = $2 }
                END { printf "%.3f %d\n", s, kb }' time.txt
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

flags=(--log.directory "$work/logs" --log.level 5)
: > dovetel.txt
: > peer.txt
for i in $(seq "$runs"); do
    # Alternate which side runs first.
    if [ $((i % 2)) -eq 1 ]; then
        measure "$exe" -m -p zip-vessa-1.0 -b base.zip -1 leg1.zip -2 leg2.zip -r out.zip "${flags[@]}" >> dovetel.txt
        measure python3 "$peer" base.zip leg1.zip leg2.zip peer.zip >> peer.txt
    else
        measure python3 "$peer" base.zip leg1.zip leg2.zip peer.zip >> peer.txt
        measure "$exe" -m -p zip-vessa-1.0 -b base.zip -1 leg1.zip -2 leg2.zip -r out.zip "${flags[@]}" >> dovetel.txt
    fi
done

python3 - <<'PY'
import zipfile
def content(name):
    with zipfile.ZipFile(name) as z:
        return {i.filename: z.read(i) for i in z.infolist()}
assert content("out.zip") == content("peer.zip"), "the two results hold different entries"
PY

# The entry times (stamped at packing) masked out of both archives.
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
if [ -n "$reference" ]; then
    "$reference" -m -p zip-vessa-1.0 -b base.zip -1 leg1.zip -2 leg2.zip -r reference.zip "${flags[@]}"
    [ "$(masked out.zip)" = "$(masked reference.zip)" ] || { echo "results differ from the reference" >&2; exit 1; }
    echo "result identical to the reference's (entry times masked)"
fi

d=$(awk '{ print $1 }' dovetel.txt | median)
p=$(awk '{ print $1 }' peer.txt | median)
dm=$(awk '{ print $2 }' dovetel.txt | median)
pm=$(awk '{ print $2 }' peer.txt | median)
printf 'zip, 2,000 entries / 100 MB, 20 changed per leg, %d paired runs\n' "$runs"
printf '  dovetel-files       median %7.3f s  peak %6.1f MiB\n' "$d" "$(echo "$dm / 1024" | bc -l)"
printf '  python zipfile peer median %7.3f s  peak %6.1f MiB\n' "$p" "$(echo "$pm / 1024" | bc -l)"
printf '  ratio dovetel / peer %.2f\n' "$(echo "$d / $p" | bc -l)"
