#!/usr/bin/env bash
# Merges each hostile input of bench/hostile_inputs.py in every role (base,
# leg 1, leg 2) against the small packages of its format and prints CPU
# seconds (user + system), peak memory and exit status of every run:
#   bench/hostile_inputs.sh [dovetel-files] [scale] [seconds]
# A run still going after the given wall-clock seconds (default 120) is
# stopped and shown with status "killed". Needs python3 and /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/bin/dovetel-files}
scale=${2:-1}
seconds=${3:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/hostile_inputs.py" "$work/in" "$scale"

printf '%-22s %-6s %9s %9s %7s\n' input role "CPU s" "peak MB" status
for hostile in docx-long-paragraph docx-attributes docx-paragraphs docx-many-parts docx-utf16-attributes \
    docx-ebcdic-elements docx-own-sections pptx-attributes pptx-paragraphs pptx-notes; do
    format=${hostile%%-*}
    small=$work/in/$format-base.$format
    edit=$work/in/$format-edit.$format
    input=$work/in/$hostile.$format
    for role in base leg1 leg2; do
        case $role in
        base) files=("$input" "$small" "$edit") ;;
        leg1) files=("$small" "$input" "$edit") ;;
        leg2) files=("$small" "$edit" "$input") ;;
        esac
        rm -rf "$work/result.$format" "$work/logs"
        status=0
        /usr/bin/time -v -o "$work/time" timeout --foreground -s KILL "$seconds" "$program" -m -p "$format-vessa-1.0" \
            -b "${files[0]}" -1 "${files[1]}" -2 "${files[2]}" -r "$work/result.$format" \
            --log.directory "$work/logs" > "$work/out" 2>&1 || status=$?
        case $status in 124 | 137) status=killed ;; esac
        cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.1f", s}' "$work/time")
        peak=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' "$work/time")
        printf '%-22s %-6s %9s %9s %7s\n' "$hostile" "$role" "$cpu" "$peak" "$status"
        if [ "$status" = 2 ]; then
            grep -h -m1 'limit\|not supported' "$work"/logs/* 2>/dev/null | head -1 | cut -c1-150 | sed 's/^/    /' || true
        fi
    done
done
