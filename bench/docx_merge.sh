#!/usr/bin/env bash
# Times three-way merges of the large word-processing documents of the
# corpus against the floor, each leg making three scattered edits of the
# body: bench/docx_merge.sh [build folder] [runs] [reference dovetel-files]
exec "$(dirname "$0")/package_merge.sh" docx "$@"
