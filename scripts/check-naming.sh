#!/usr/bin/env bash
# Checks that data members are named with a trailing underscore (partName_),
# not an m prefix (mPartName): prints each m-prefixed data member that a
# class, struct or union body declares, and exits 1 when one is in a file
# that scripts/check-naming.allow does not list.
#
# scripts/check-naming.sh [FILE...]: checks the given C++ files, by default
# every tracked one.
set -euo pipefail
cd "$(dirname "$0")/.."

allow=scripts/check-naming.allow
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.cpp' '*.cc' '*.inl')
fi
# Only files with a word like mFoo need a closer look.
mapfile -t suspects < <(printf '%s\0' "${files[@]}" | xargs -0 -r grep -lE '(^|[^A-Za-z0-9_])m[A-Z][A-Za-z0-9_]*' || true)

offenders=$(for file in "${suspects[@]}"; do
  # Comments, literals and preprocessor lines blanked, one file a record.
  awk -v file="$file" '
    BEGIN { RS = "\001" }
    {
      text = $0; n = length(text); code = ""; i = 1; bol = 1
      while (i <= n) {
        c = substr(text, i, 1); two = substr(text, i, 2)
        if (two == "//") { j = index(substr(text, i), "\n"); if (!j) j = n - i + 2; code = code spaces(j - 1); i += j - 1; continue }
        if (two == "/*") {
          j = index(substr(text, i + 2), "*/"); j = j ? j + 3 : n - i + 1
          chunk = substr(text, i, j); gsub(/[^\n]/, " ", chunk); code = code chunk; i += j; continue
        }
        if (c == "\"" || (c == "\047" && !(i > 1 && substr(text, i - 1, 1) ~ /[A-Za-z0-9]/))) {
          j = i + 1
          while (j <= n && substr(text, j, 1) != c && substr(text, j, 1) != "\n") j += (substr(text, j, 1) == "\\") ? 2 : 1
          code = code c spaces(j - i - 1) (j <= n ? c : ""); i = j + 1; bol = 0; continue
        }
        if (c == "#" && bol) {
          j = i
          while (j <= n) {
            k = index(substr(text, j), "\n")
            if (!k) { j = n + 1; break }
            j += k - 1
            if (substr(text, j - 1, 1) == "\\") { j++; continue }
            break
          }
          chunk = substr(text, i, j - i); gsub(/[^\n]/, " ", chunk); code = code chunk; i = j; continue
        }
        if (c == "\n") bol = 1
        else if (c !~ /[ \t]/) bol = 0
        code = code c; i++
      }
      # Statements end at ";", "{" and "}"; a "{" after class, struct or
      # union (not enum) opens a class body.
      depth = 0; ininit = 0; start = 1; line = 1; startline = 1
      for (i = 1; i <= n; i++) {
        c = substr(code, i, 1)
        if (c == "\n") { line++; continue }
        if (c != ";" && c != "{" && c != "}") continue
        stmt = substr(code, start, i - start)
        if (c == "{") {
          head = stmt; gsub(/<[^<>]*>/, "", head)
          isclass = head ~ /(^|[^A-Za-z0-9_])(class|struct|union)[ \t\n]/ && head !~ /(^|[^A-Za-z0-9_])enum[ \t\n]/ && head !~ /\(/
        }
        if (depth > 0 && cls[depth] && (c == ";" || (c == "{" && !isclass))) report(stmt, startline)
        if (c == "{") cls[++depth] = isclass
        else if (c == "}" && depth > 0) depth--
        start = i + 1; startline = line
      }
    }
    function spaces(k,   s) { s = ""; while (k-- > 0) s = s " "; return s }
    # The m-prefixed names a class-scope statement declares.
    function report(stmt, at,   flat, d, k, ch, prev, rest, consumed, name, lead, before, after, lines, label) {
      if (stmt ~ /^[ \t\n]*(using|typedef|friend|return|static_assert)[^A-Za-z0-9_]/) return
      # Constructor initialisers: "X() : mA{1}, mB{2} {".
      if (ininit && stmt ~ /^[ \t\n]*,/) return
      ininit = 0
      flat = ""; d = 0
      for (k = 1; k <= length(stmt); k++) {
        ch = substr(stmt, k, 1)
        if (ch == "(") { if (!d) flat = flat ch; d++; continue }
        if (ch == ")" && d) { d--; if (!d) flat = flat ch; continue }
        if (!d || ch == "\n") flat = flat ch
      }
      if (flat ~ /\)[ \t\n]*(noexcept[ \t\n]*)?:[^:]/) { ininit = 1; return }
      do { prev = flat; gsub(/<[^<>;{}]*>/, "<>", flat) } while (prev != flat)
      if (match(flat, /^[ \t\n]*(public|protected|private)[ \t\n]*:/)) {
        label = substr(flat, 1, RLENGTH); gsub(/[^\n]/, " ", label); flat = label substr(flat, RLENGTH + 1)
      }
      rest = flat; consumed = ""
      while (match(rest, /(^|[^A-Za-z0-9_])m[A-Z][A-Za-z0-9_]*/)) {
        name = substr(rest, RSTART, RLENGTH); if (name !~ /^m/) { name = substr(name, 2); lead = 1 } else lead = 0
        before = consumed substr(rest, 1, RSTART - 1 + lead)
        after = substr(rest, RSTART + RLENGTH)
        consumed = before name; rest = after
        if (after !~ /^[ \t\n]*([,=;\[{]|:[^:]|$)/) continue
        sub(/[ \t\n]+$/, "", before)
        if (before == "" || before ~ /(\(|\.|->|::|=|!|&&|\|\|)$/) continue
        lines = before; gsub(/[^\n]/, "", lines)
        printf "%s\t%s:%d: %s is an m-prefixed data member; name it %s_\n", file, file, at + length(lines), name, tolower(substr(name, 2, 1)) substr(name, 3)
      }
    }' "$file"
done)

status=0
listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
sed 's/#.*//' "$allow" 2>/dev/null | awk 'NF { print $1 }' | sort -u > "$listed" || true
new=$(printf '%s\n' "$offenders" | awk -F '\t' 'FILENAME == ARGV[1] { known[$1] = 1; next } NF && !($1 in known) { print $2 }' "$listed" -)
known=$(printf '%s\n' "$offenders" | awk -F '\t' 'FILENAME == ARGV[1] { known[$1] = 1; next } NF && ($1 in known)' "$listed" - | wc -l)
[ "$known" -eq 0 ] || echo "check-naming: $known m-prefixed members in files $allow lists, left for now"
if [ $# -eq 0 ]; then
  # Files converted since they were listed can leave the list.
  printf '%s\n' "$offenders" | awk -F '\t' -v allow="$allow" 'FILENAME == ARGV[1] { listed[$1] = 1; next }
    NF { seen[$1] = 1 } END { for (f in listed) if (!(f in seen)) print "check-naming: " f " has no m-prefixed members left; remove it from " allow }' "$listed" - | sort
fi
if [ -n "$new" ]; then
  printf '%s\n' "$new"
  status=1
fi
exit $status
