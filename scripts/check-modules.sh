#!/usr/bin/env bash
# Checks that every module includes only its own headers and those of the
# modules it declares (DEPS of dovetel_module and dovetel_test_support in
# the CMakeLists.txt files).
#
# A header belongs to the module that compiles the source of the same name
# (x.h, x-partial.h: x.cpp, x-partial.cpp); a header without one belongs to
# the modules with sources in its folder, or in the nearest folder above
# that has some. A module may include the headers of its declared
# dependencies and of theirs: modules link with PUBLIC dependencies and every
# program links the whole closure, so an indirect dependency is linked and
# initialised before its users all the same. A source of one module that
# defines members of a class another module declares is reported too, and
# so is a test that compiles test sources of another folder instead of
# listing that folder's test-support module (dovetel_test_support).
#
# A folder is a module: a product module takes its sources from one folder
# (its tests folder aside), and a folder gives sources to one product
# module. Test-support modules, declared with dovetel_test_support or with
# all their sources in tests folders, are not counted.
#
# scripts/check-modules.sh [--graph]: prints each include that breaks the
# rule, and cycles in the declared graph, and exits 1 when there is one
# that scripts/check-modules.allow does not list;
# --graph also prints each module with its declared dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."

graph=0
[ "${1:-}" = --graph ] && graph=1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The declarations: "dep MODULE DEP" and "src MODULE PATH" lines, from
# dovetel_module(...) and target_sources(MODULE PRIVATE ...), with the
# list variables set(...) in the same file expanded.
git ls-files '*CMakeLists.txt' | while read -r file; do
  awk -v dir="$(dirname "$file")" '
    function flush(   i, n, t, section, v, k, m, items) {
      n = split(call, t, /[ \t\n]+/)
      if (kind == "set") {
        v = ""
        for (i = 3; i <= n; i++) if (t[i] != "") v = v " " t[i]
        vars[t[2]] = v
        return
      }
      name = t[2]
      section = (kind == "target_sources") ? "SOURCES" : ""
      if (kind == "dovetel_module" || kind == "dovetel_test_support") print "module", name, kind
      for (i = 3; i <= n; i++) {
        if (t[i] == "") continue
        if (t[i] ~ /^(SOURCES|DEPS|LIBS)$/) { section = t[i]; continue }
        if (t[i] ~ /^(PRIVATE|PUBLIC|INTERFACE)$/) continue
        if (t[i] ~ /^\$\{[A-Za-z_]+\}$/) {
          k = substr(t[i], 3, length(t[i]) - 3)
          if (k in vars) {
            m = split(vars[k], items, " ")
            for (j = 1; j <= m; j++) emit(section, name, items[j])
            continue
          }
        }
        emit(section, name, t[i])
      }
    }
    function emit(section, name, item) {
      if (kind == "dovetel_test") {
        # A test compiles the sources of its own folder; helpers of other
        # folders come as their test-support modules.
        if (section == "SOURCES" && (item ~ /^\$\{PROJECT_SOURCE_DIR\}/ || item ~ /(^|\/)\.\.\//))
          print "foreign", name, dir "/CMakeLists.txt", item
        return
      }
      if (section == "DEPS") print "dep", name, item
      else if (section == "SOURCES" && item !~ /\$\{/) print "src", name, (dir == "." ? "" : dir "/") item
    }
    {
      sub(/#.*/, "")
      if (!open && match($0, /^[ \t]*(dovetel_module|dovetel_test_support|dovetel_test|target_sources|set)\(/)) {
        kind = $0; sub(/^[ \t]*/, "", kind); sub(/\(.*/, "", kind)
        open = 1; call = ""
        line = $0; sub(/^[^(]*\(/, "", line)
      } else if (open) {
        line = $0
      } else next
      if (index(line, ")")) {
        sub(/\).*/, "", line)
        call = call " " line
        open = 0
        # target_sources of test programs and others are not modules.
        if (kind != "target_sources" || call ~ /^[ \t]*[a-z_]+[ \t]+PRIVATE/) flush()
        else if (kind == "target_sources") {}
      } else call = call " " line
    }' "$file"
done > "$tmp/decl"

awk '$1 == "module" { print $2 }' "$tmp/decl" | sort -u > "$tmp/modules"
awk '$1 == "foreign" { print "\t" $3 ": test " $2 " compiles " $4 " of another folder" }' "$tmp/decl" > "$tmp/foreign"
# target_sources of targets that are not modules (test programs) are dropped.
awk 'NR == FNR { m[$1] = 1; next } $1 == "module" || m[$2]' "$tmp/modules" "$tmp/decl" > "$tmp/decl2"
awk '$1 == "dep" { print $2, $3 }' "$tmp/decl2" | sort -u > "$tmp/deps"
awk '$1 == "src" { print $3, $2 }' "$tmp/decl2" | sed 's#/\./#/#g; s#[^/]*/\.\./##g' | sort -u > "$tmp/sources"

if [ "$graph" = 1 ]; then
  while read -r m; do
    printf '%s -> %s\n' "$m" "$(awk -v m="$m" '$1 == m { printf "%s%s", sep, $2; sep = " " }' "$tmp/deps")"
  done < "$tmp/modules"
fi

# Allowed modules of each module: itself and its transitive dependencies.
awk '
  { deps[$1] = deps[$1] " " $2; mods[$1] = 1; mods[$2] = 1 }
  function visit(m, root,   n, d, i) {
    if (m in seen) return
    seen[m] = 1
    if (m != root) print root, m
    n = split(deps[m], d, " ")
    for (i = 1; i <= n; i++) visit(d[i], root)
  }
  END { for (m in mods) { delete seen; visit(m, m) } }' "$tmp/deps" | sort -u > "$tmp/allowed"
# A module on a cycle is reached again from one of its dependencies.
awk 'FILENAME == ARGV[1] { reach[$1 " " $2] = 1; next } ($2 " " $1) in reach || $1 == $2 {
    print "module dependency cycle: " $1 " -> " $2 " -> ... -> " $1 }' "$tmp/allowed" "$tmp/deps" > "$tmp/cycles"
awk '{ print $1, $1 }' "$tmp/modules" >> "$tmp/allowed"
sort -u -o "$tmp/allowed" "$tmp/allowed"

# The owners of every header and source: "path module" lines; "+" marks a
# header owned by the source of its name. Test headers belong to a module
# only when one compiles sources in their own folder.
awk '{ d = $1; sub(/\/[^\/]*$/, "", d); print d, $2 }' "$tmp/sources" | sort -u > "$tmp/dirs"
git ls-files '*.h' | awk '
  FILENAME == ARGV[1] {
    f = $1; d = f; sub(/\/[^\/]*$/, "", d); sub(/.*\//, "", f); sub(/\.cpp$/, "", f); gsub(/-/, "_", f)
    stem[d "/" f] = stem[d "/" f] " " $2; print $1, $2, "+"; next
  }
  FILENAME == ARGV[2] { indir[$1] = indir[$1] " " $2; next }
  {
    h = $0; d = h; sub(/\/[^\/]*$/, "", d); f = h; sub(/.*\//, "", f); sub(/\.h$/, "", f); gsub(/-/, "_", f)
    owners = stem[d "/" f]; mark = "+"
    while (owners == "" && d != "") {
      owners = indir[d]; mark = "-"
      if (owners != "" || d ~ /(^|\/)tests$/ || d !~ /\//) break
      sub(/\/[^\/]*$/, "", d)
    }
    n = split(owners, o, " ")
    for (i = 1; i <= n; i++) print h, o[i], mark
  }' "$tmp/sources" "$tmp/dirs" - | sort -u > "$tmp/owners"

# The project includes of every owned file: "file line target" lines.
cut -d' ' -f1 "$tmp/owners" | sort -u | xargs grep -Hn '^[ \t]*#[ \t]*include[ \t]*"' 2>/dev/null |
  sed 's/^\([^:]*\):\([0-9]*\):.*"\(.*\)".*/\1 \2 \3/' > "$tmp/includes"

# A module's files are its sources and the headers named after them, and
# the headers of its folders that those include. Each of their includes
# has to reach a header of the module or of a dependency.
awk '
  FILENAME == ARGV[1] {
    owners[$1] = owners[$1] " " $2
    if ($3 == "+") mine[$2 SUBSEP $1] = 1
    next
  }
  FILENAME == ARGV[2] { allowed[$1 SUBSEP $2] = 1; next }
  { file[NR] = $1; line[NR] = $2; target[NR] = $3; n = NR }
  END {
    do {
      changed = 0
      for (e = 1; e <= n; e++) {
        t = target[e]
        if (!(t in owners)) continue
        k = split(owners[t], o, " ")
        for (i = 1; i <= k; i++)
          if (((o[i] SUBSEP file[e]) in mine) && !((o[i] SUBSEP t) in mine)) { mine[o[i] SUBSEP t] = 1; changed = 1 }
      }
    } while (changed)
    for (e = 1; e <= n; e++) {
      t = target[e]
      if (!(t in owners)) continue
      k = split(owners[t], o, " ")
      u = split(owners[file[e]], users, " ")
      for (j = 1; j <= u; j++) {
        m = users[j]
        if (!((m SUBSEP file[e]) in mine)) continue
        ok = 0
        for (i = 1; i <= k; i++) if ((m SUBSEP o[i]) in allowed) ok = 1
        if (!ok) {
          names = o[1]; for (i = 2; i <= k; i++) names = names "/" o[i]
          printf "%s %s\t%s:%s: %s includes \"%s\" of %s, not a declared dependency\n", m, t, file[e], line[e], m, t, names
        }
      }
    }
  }' "$tmp/owners" "$tmp/allowed" "$tmp/includes" | sort -u > "$tmp/offenders"

# Members are defined by the module that declares their class: an
# out-of-line definition "... Class::member(" in a source of another module
# leaves the declaring module short of its own functions. Classes are told
# apart by name only, so a name declared by several modules counts for all.
awk '$3 == "+" || $1 ~ /\.h$/' "$tmp/owners" | cut -d' ' -f1,2 > "$tmp/header_owners"
cut -d' ' -f1 "$tmp/header_owners" | sort -u | xargs grep -Hn -E '^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[^;]*$' 2>/dev/null |
  sed -E 's/^([^:]*):[0-9]*:[ \t]*(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*).*/\1 \3/' > "$tmp/classes"
cut -d' ' -f1 "$tmp/sources" | xargs grep -Hn -E '^[A-Za-z].*[^A-Za-z0-9_:]([A-Z][A-Za-z0-9_]*)::~?[A-Za-z_][A-Za-z0-9_]*\(' 2>/dev/null |
  awk '
    FILENAME == ARGV[1] { owners[$1] = owners[$1] " " $2; next }
    FILENAME == ARGV[2] { k = split(owners[$1], o, " "); for (i = 1; i <= k; i++) declared[$2] = declared[$2] " " o[i]; next }
    FILENAME == ARGV[3] { module[$1] = $2; next }
    {
      split($0, f, ":"); path = f[1]; line = f[2]
      text = substr($0, length(path) + length(line) + 3)
      if (text ~ /^(return|if|else|for|while|case|using|typedef|static_assert)/) next
      if (!match(text, /[A-Z][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*::~?[A-Za-z_][A-Za-z0-9_]*\(/)) next
      # A definition has only its type before the name: no call, no value.
      if (substr(text, 1, RSTART - 1) ~ /[=(,]/) next
      cls = substr(text, RSTART); sub(/::.*/, "", cls)
      if (!(cls in declared) || !(path in module)) next
      if (index(declared[cls] " ", " " module[path] " ")) next
      printf "%s %s\t%s:%s: %s defines a member of %s, declared by %s\n", module[path], cls, path, line, module[path], cls,
        substr(declared[cls], 2)
    }' "$tmp/header_owners" "$tmp/classes" "$tmp/sources" - | sort -u >> "$tmp/offenders"
sort -u -o "$tmp/offenders" "$tmp/offenders"

# The folders of each product module's sources, a tests folder counted as
# the folder above it: "module folder" lines.
awk '$1 == "module" && $3 == "dovetel_test_support" { print $2 }' "$tmp/decl" | sort -u > "$tmp/support"
awk '
  FILENAME == ARGV[1] { support[$1] = 1; next }
  {
    d = $1; sub(/\/[^\/]*$/, "", d)
    if (d !~ /(^|\/)tests(\/|$)/) product[$2] = 1
    sub(/\/tests(\/.*)?$/, "", d)
    folder[$2 " " d] = 1
  }
  END { for (k in folder) { split(k, f, " "); if ((f[1] in product) && !(f[1] in support)) print k } }' \
  "$tmp/support" "$tmp/sources" | sort -u > "$tmp/folders"
awk '{ n[$1]++; list[$1] = list[$1] " " $2 } END {
    for (m in n) if (n[m] > 1) printf "%s %s\tmodule %s takes sources from several folders:%s\n", m, "folders", m, list[m] }' \
  "$tmp/folders" | sort >> "$tmp/offenders"
sort -k2,2 -k1,1 "$tmp/folders" | awk '{ n[$2]++; list[$2] = list[$2] " " $1 } END {
    for (d in n) if (n[d] > 1) printf "%s %s\tfolder %s holds several product modules:%s\n", d, "modules", d, list[d] }' |
  sort >> "$tmp/offenders"

status=0
cat "$tmp/foreign" >> "$tmp/offenders"
if [ -s "$tmp/cycles" ]; then
  sort "$tmp/cycles"
  status=1
fi
# Known offenders that wait for code to move: "module header-or-class" lines.
allow=scripts/check-modules.allow
sed 's/#.*//' "$allow" 2>/dev/null | awk 'NF == 2 { print $1 " " $2 }' | sort -u > "$tmp/allow"
awk -F '\t' 'FILENAME == ARGV[1] { known[$0] = 1; next } !($1 in known) { print $2 }' "$tmp/allow" "$tmp/offenders" > "$tmp/new"
known=$(awk -F '\t' 'FILENAME == ARGV[1] { known[$0] = 1; next } $1 in known' "$tmp/allow" "$tmp/offenders" | wc -l)
[ "$known" -eq 0 ] || echo "check-modules: $known known offenders in $allow left for now"
if [ -s "$tmp/new" ]; then
  cat "$tmp/new"
  status=1
fi
exit $status
