#!/usr/bin/env bash
# Merges generated inputs of every structure of bench/scaling_inputs.py
# that many-part, many-entry and many-line merges are built around, at sizes
# that run in a moment, and checks that each result holds exactly the
# entries (names, order, bytes) or the text recorded for it; the merge time
# in the package properties, the program revision in the content types
# and the entry times are left out.
#   scaling_results_test.sh <dovetel-files> <scaling_inputs.py> [--record]
set -euo pipefail
program=$1
generator=$2
record=${3:-}
command -v python3 > /dev/null || { echo "python3 missing: skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# structure size sha256
expected="
header-footer 300 41a8d7bc12b1240d57bdfd4e8ae1f7dd9310a2d06012148990df894dfdd82c3a
custom-xml 500 32a76df9046174763786473d5b627bfc356bbe2ff77de9430fedd43e0e1f7b29
empty-slides 300 e2337d395b89aaf435d9f25766a6d721f9ec29c38fa1ec5d33044b2d4bf3404e
notes-slides 300 05b5a43107f8a1fc41ec8f51d42e391b5dd5d5dfab4a6b7046fa205df0d058f2
zip-entries 5000 9532167be0715aeac5b78d2ca55f61d92119d2cf9590db7a6b46d0601b994e8e
zip-prefix 2000 57bc2df705fc2b1ea4b37303a2da6f0f30284ce755141f9aab48e9c2db199364
text-lines 100000 b926e5e2b428878646bac6a88c6bac13a53063f94dd790cf90c141222fded4b8
"

digest() { python3 "$generator" --digest "$1"; }

failed=0
while read -r structure size sum; do
    [ -n "$structure" ] || continue
    read -r ext profile < <(python3 "$generator" --kind "$structure")
    in=$work/$structure
    python3 "$generator" "$structure" "$size" "$in"
    if ! "$program" -m -p "$profile" -b "$in/base.$ext" -1 "$in/leg1.$ext" -2 "$in/leg2.$ext" \
        -r "$in/result.$ext" --log.directory "$work/logs" > "$in/output" 2>&1; then
        echo "FAILED $structure $size: the merge failed"
        cat "$in/output"
        failed=1
        continue
    fi
    got=$(digest "$in/result.$ext")
    if [ -n "$record" ]; then
        echo "$structure $size $got"
    elif [ "$got" != "$sum" ]; then
        echo "FAILED $structure $size: result $got, recorded $sum"
        failed=1
    else
        echo "ok $structure $size"
    fi
done <<< "$expected"
exit $failed
