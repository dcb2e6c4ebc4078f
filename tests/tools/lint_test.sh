#!/usr/bin/env bash
# tools/lint on a small repository of its own: the lines a change touches are
# held to the style and the sources it touches to the static checks, the lines
# it leaves alone are not; --all checks everything; the exit status says which.
#   lint_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work="$2"
rm -rf "$work"
mkdir -p "$work/repo/tools" "$work/repo/src" "$work/repo/build"
repo=$(cd "$work/repo" && pwd)
cd "$repo"
cp "$src/tools/lint" tools/
cp "$src/.clang-format" "$src/.clang-tidy" .

g() { git -c user.name=lint -c user.email=lint@localhost -c init.defaultBranch=main "$@"; }
failures=0
# expect STATUS PATTERN|- NOT_PATTERN|- ARGS...: runs tools/lint ARGS, checks its exit status and output.
expect() {
  local want="$1" has="$2" hasnt="$3"
  shift 3
  local out status=0
  out=$(tools/lint -j 2 "$@" 2>&1) || status=$?
  local ok=true
  [ "$status" = "$want" ] || ok=false
  if [ "$has" != - ] && ! grep -qE -- "$has" <<<"$out"; then ok=false; fi
  if [ "$hasnt" != - ] && grep -qE -- "$hasnt" <<<"$out"; then ok=false; fi
  if ! $ok; then
    echo "FAILED: tools/lint $* (${CASE}): status $status, expected $want; output:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

# The first commit holds a line the style would change (line 2); the second
# touches no C++ file.
cat >src/a.cpp <<'CPP'
namespace a {
int  old_line();
}  // namespace a
CPP
cat >build/compile_commands.json <<JSON
[{"directory": "$repo", "command": "c++ -std=c++20 -c src/a.cpp -o /dev/null", "file": "$repo/src/a.cpp"}]
JSON
echo build/ >.gitignore
g init -q
g add -A && g commit -q -m one
echo notes >README && g add README && g commit -q -m two

CASE="on main, the last commit touches no C++ file"
expect 0 - - 
CASE="on main, --all finds the old line"
expect 1 'src/a.cpp:2:4: warning: code should be clang-formatted' - --all --format-only

g checkout -q -b work
cat >>src/a.cpp <<'CPP'
namespace a {
int new_line() { return 1; }
}  // namespace a
CPP
CASE="a change in the style, beside an old line that is not"
expect 0 - 'src/a.cpp:2:'

cat >>src/a.cpp <<'CPP'
int  badly_placed();
CPP
CASE="a changed line out of style, uncommitted"
expect 1 '^src/a.cpp:7:4: warning: code should be clang-formatted' 'src/a.cpp:2:'
CASE="--fix formats the changed line and leaves the old one"
cp src/a.cpp "$work/before.cpp"
expect 0 - - --fix --format-only
if ! grep -qx 'int badly_placed();' src/a.cpp || ! grep -qx 'int  old_line();' src/a.cpp; then
  echo "FAILED: --fix: src/a.cpp is now:"; cat src/a.cpp; failures=$((failures + 1))
fi
CASE="after --fix"
expect 0 - - --format-only
cp "$work/before.cpp" src/a.cpp
g commit -q -am three
CASE="the same, committed on the branch"
expect 1 '^src/a.cpp:7:4: warning: code should be clang-formatted' 'src/a.cpp:2:'
CASE="against a base that already has it"
expect 0 - - --base HEAD

printf 'int  b();\n' >src/b.hpp
CASE="an untracked header is all new"
expect 1 '^src/b.hpp:1:4: warning: code should be clang-formatted' - --base HEAD
rm src/b.hpp

g checkout -q main
cat >>src/a.cpp <<'CPP'
#include <string>
#include <vector>
namespace a {
unsigned long sizes(const std::vector<std::string>& v) {
  unsigned long n = 0;
  for (const std::string s : v) n += s.size();
  return n;
}
}  // namespace a
CPP
CASE="a copy in a range loop, in the style"
expect 1 '^src/a.cpp:9:26: warning: .*\[performance-for-range-copy\]' 'code should be clang-formatted'
CASE="the same, clang-format alone"
expect 0 - - --format-only

mv build/compile_commands.json build/moved.json
CASE="no compile commands"
expect 2 'compile_commands.json is missing' - --tidy-only
CASE="no compile commands, clang-format alone"
expect 0 - - --format-only
mv build/moved.json build/compile_commands.json

CASE="an unknown ref"
expect 2 'no such ref' - --base no-such-ref

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
