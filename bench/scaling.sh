#!/usr/bin/env bash
# Measures how three-way merges grow with the count of one structure
# (bench/scaling_inputs.py writes the inputs): for each size it prints CPU
# seconds (user + system) and peak memory of one merge pinned to two cores,
# and the growth exponent from the size before (log of the time ratio over
# log of the size ratio: 1 is linear, 2 quadratic).
#   bench/scaling.sh [-b dovetel-files] [-r reference] [-c cpus] [-s sizes] [-t seconds] [structure...]
# -b  the program (default build/bin/dovetel-files)
# -r  a reference dovetel-files (another build, say main's), run beside it
#     at every size; the results must agree (merge time and build masked)
# -c  the two cores to pin to, as taskset takes them (default 0,1)
# -s  sizes: N for N, 2N and 4N, or a comma-separated list (default per
#     structure, see SIZES below)
# -t  wall-clock seconds after which a run is stopped (default 300)
# Structures: those of scaling_inputs.py --list (default all of them).
# Needs python3, taskset and /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/bin/dovetel-files
reference=
sizes=
seconds=300
cpus=0,1
while getopts b:r:c:s:t: option; do
    case $option in
    b) program=$(realpath "$OPTARG") ;;
    r) reference=$(realpath "$OPTARG") ;;
    c) cpus=$OPTARG ;;
    s) sizes=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
generator=$root/bench/scaling_inputs.py
structures=("$@")
[ ${#structures[@]} -gt 0 ] || mapfile -t structures < <(python3 "$generator" --list)

# The default sizes of each structure: large enough that a quadratic
# merge shows, the largest is the size a merge must finish in seconds.
declare -A SIZES=(
    [footnotes]=2000,4000,8000,16000
    [footnotes-body]=4000,8000,16000
    [endnotes]=4000,8000,16000
    [hyperlinks]=10000,20000,40000
    [runs]=30000,60000,120000
    [header-footer]=2000,4000,8000
    [custom-xml]=10000,20000,40000
    [empty-slides]=6000,12000,24000
    [notes-slides]=2500,5000,10000
    [zip-entries]=125000,250000,499000
    [zip-prefix]=50000,100000,200000
    [text-lines]=2000000,4000000,8000000
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One merge of the inputs of kind $ext (profile $profile): prints
# "cpu-seconds peak-MB status" and leaves the result in $2.
measure() {
    local exe=$1 result=$2 in=$3 status=0
    rm -rf "$result" "$work/logs"
    /usr/bin/time -v -o "$work/time" timeout --foreground -s KILL "$seconds" taskset -c "$cpus" "$exe" -m \
        -p "$profile" -b "$in/base.$ext" -1 "$in/leg1.$ext" -2 "$in/leg2.$ext" -r "$result" \
        --log.directory "$work/logs" > /dev/null 2>&1 || status=$?
    case $status in 124 | 137) status=killed ;; esac
    awk -F': ' -v status="$status" '/User time|System time/ { s += $2 } /Maximum resident/ { kb = $2 }
        END { printf "%.2f %.0f %s\n", s, kb / 1024, status }' "$work/time"
}

digest() { python3 "$generator" --digest "$1"; }

exponent() {
    awk -v t0="$1" -v t1="$2" -v n0="$3" -v n1="$4" 'BEGIN {
        if (t0 <= 0 || t1 <= 0 || n0 == n1) print "-"; else printf "%.2f", log(t1 / t0) / log(n1 / n0) }'
}

header="%-15s %8s %9s %8s %6s %6s"
printf "$header" structure size "CPU s" "peak MB" status exp
[ -z "$reference" ] || printf " | %9s %8s %6s %6s" "ref CPU s" "ref MB" status exp
printf '\n'
for structure in "${structures[@]}"; do
    list=${sizes:-${SIZES[$structure]:-1000,2000,4000}}
    if [[ $list != *,* ]]; then
        list=$list,$((list * 2)),$((list * 4))
    fi
    read -r ext profile < <(python3 "$generator" --kind "$structure")
    previous=
    for size in ${list//,/ }; do
        rm -rf "$work/in"
        python3 "$generator" "$structure" "$size" "$work/in"
        read -r cpu peak status < <(measure "$program" "$work/result.$ext" "$work/in")
        printf "$header" "$structure" "$size" "$cpu" "$peak" "$status" \
            "$([ -z "$previous" ] && echo - || exponent "${previous%% *}" "$cpu" "${previous##* }" "$size")"
        if [ -n "$reference" ]; then
            read -r rcpu rpeak rstatus < <(measure "$reference" "$work/reference.$ext" "$work/in")
            printf " | %9s %8s %6s %6s" "$rcpu" "$rpeak" "$rstatus" \
                "$([ -z "$previous" ] && echo - || exponent "$(echo "$previous" | cut -d' ' -f2)" "$rcpu" "${previous##* }" "$size")"
            if [ "$status" = 0 ] && [ "$rstatus" = 0 ] && [ "$(digest "$work/result.$ext")" != "$(digest "$work/reference.$ext")" ]; then
                printf '  RESULTS DIFFER'
            fi
            previous="$cpu $rcpu $size"
        else
            previous="$cpu - $size"
        fi
        printf '\n'
    done
done
