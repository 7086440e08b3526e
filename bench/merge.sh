#!/usr/bin/env bash
# Times merge mode and prints the medians: bench/merge.sh [build folder] [runs]
#   text: a 100,000-line file, 1% of the lines changed in each leg at
#         scattered places, against `git merge-file` on the same three files;
#   zip:  2,000 entries (100 MB), 20 entries changed in each leg, against
#         listing, inflating and re-deflating the archive with unzip and zip.
# Needs git, unzip, zip and python3; a Release build gives the real figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cmake --build "$build" --target dovetel-files -j 4 > /dev/null
exe="$build/bin/dovetel-files"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import os, random, zipfile
rng = random.Random(7)
lines = ["line %d %s" % (i, "x" * (i % 40)) for i in range(100000)]
def edited(seed):
    r = random.Random(seed)
    out = list(lines)
    # Leg 1 edits lines 0 mod 10, leg 2 lines 5 mod 10: scattered, never adjacent.
    for i in r.sample(range(0 if seed == 1 else 5, len(lines), 10), len(lines) // 100):
        out[i] = out[i] + " changed by leg %d" % seed
    return out
for name, content in (("base.txt", lines), ("leg1.txt", edited(1)), ("leg2.txt", edited(2))):
    with open(name, "w") as f:
        f.write("\n".join(content) + "\n")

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

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Seconds of one run of the command.
seconds() {
    local start end
    local status=0
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || status=$?
    end=$(date +%s.%N)
    # Status 1 is a merge with conflicts.
    if [ "$status" -gt 1 ]; then
        echo "failed with status $status: $*" >&2
        exit 1
    fi
    echo "$end - $start" | bc -l
}

flags=(--log.directory "$work/logs" --log.level 5)
report() {
    printf '%-34s median %.3f s over %d runs\n' "$1" "$(for _ in $(seq "$runs"); do seconds "${@:2}"; done | median)" "$runs"
}
repack() {
    rm -rf unpacked repacked.zip && mkdir unpacked && unzip -l base.zip > /dev/null && unzip -q base.zip -d unpacked &&
        (cd unpacked && zip -qr ../repacked.zip .)
}

report "dovetel-files text" "$exe" -m -p text-vessa-1.0 -b base.txt -1 leg1.txt -2 leg2.txt -r out.txt "${flags[@]}"
report "git merge-file" sh -c 'cp leg1.txt mine.txt && git merge-file -p mine.txt base.txt leg2.txt > /dev/null'
report "dovetel-files zip" "$exe" -m -p zip-vessa-1.0 -b base.zip -1 leg1.zip -2 leg2.zip -r out.zip "${flags[@]}"
report "unzip -l, unzip, zip" repack
