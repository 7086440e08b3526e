#!/usr/bin/env bash
# Times three-way merges of the large presentations of the corpus against
# the floor, leg 1 editing the text of slides 1 and 2, leg 2 that of slide 5:
#   bench/pptx_merge.sh [build folder] [runs] [reference dovetel-files]
exec "$(dirname "$0")/package_merge.sh" pptx "$@"
