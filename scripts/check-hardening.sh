#!/usr/bin/env bash
# Checks that a build's program has the distribution's hardening: a
# position-independent executable (ELF type DYN with the PIE flag), full
# RELRO (a GNU_RELRO segment and immediate binding) and, in our own code,
# the stack protector and the checked calls of _FORTIFY_SOURCE. The
# program alone cannot tell the last two: the archives linked into it
# bring their own. So the objects of a module that copies into a stack
# buffer with snprintf must call __stack_chk_fail and __snprintf_chk.
#
#   scripts/check-hardening.sh [build folder, default build]
# Prints what fails and exits 1, or prints nothing and exits 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
exe=$build/bin/dovetel-files
objects=$build/core/primitive/system/CMakeFiles/core_primitive_system.dir

failed=0
fail() {
  echo "check-hardening: $exe: $1"
  failed=1
}

[ -x "$exe" ] || { echo "check-hardening: no program at $exe"; exit 1; }
header=$(readelf -hW "$exe")
dynamic=$(readelf -dW "$exe")
segments=$(readelf -lW "$exe")
grep -Eq 'Type:[[:space:]]+DYN' <<< "$header" || fail "not position-independent (ELF type is not DYN)"
grep -Eq '\(FLAGS_1\).*PIE' <<< "$dynamic" || fail "no PIE flag in the dynamic section"
grep -Eq 'GNU_RELRO' <<< "$segments" || fail "no GNU_RELRO segment"
grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<< "$dynamic" || fail "no immediate binding (BIND_NOW)"

mapfile -t files < <(find "$objects" -name '*.o' 2> /dev/null)
if [ ${#files[@]} -eq 0 ]; then
  fail "no objects of core_primitive_system in $objects"
else
  undefined=$(nm -u "${files[@]}" 2> /dev/null)
  grep -q '__stack_chk_fail' <<< "$undefined" || fail "our code is built without the stack protector"
  grep -q '__snprintf_chk' <<< "$undefined" || fail "our code is built without _FORTIFY_SOURCE"
fi
exit $failed
