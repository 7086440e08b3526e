#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing;
# "scripts/install-deps.sh fuzz" adds what scripts/fuzz.sh needs, and
# "scripts/install-deps.sh office" the headless word processor and presentation program that the
# end-to-end tests open merged results with; several of these words may be given.
# git is there for the tests that hold merges of lines against its merge-file.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libboost1.74-dev libboost-thread1.74-dev libboost-log1.74-dev
  libboost-program-options1.74-dev libboost-filesystem1.74-dev
  libboost-system1.74-dev libboost-date-time1.74-dev libboost-regex1.74-dev
  libxml2-dev libicu-dev liblzma-dev libxerces-c-dev libminizip-dev zlib1g-dev libdtl-dev libmimalloc-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev git
)
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang libfuzzer-14-dev python3) ;;
    office) packages+=(libreoffice-writer-nogui libreoffice-impress-nogui) ;;
    *) echo "install-deps.sh: unknown set '$extra' (fuzz, office)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
