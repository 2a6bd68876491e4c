#!/usr/bin/env bash
# Checks the project's own sources against its conventions: the C++ layout (.clang-format), the
# static checks and names (.clang-tidy), the page scripts and browser tests (eslint.config.mjs),
# and that every C++ source is listed in a CMakeLists.txt. A violation fails with file and line.
#   scripts/check-style.sh          check (clang-tidy reads build/release/compile_commands.json)
#   scripts/check-style.sh --fix    rewrite the C++ layout and the names in place, then check
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
[ "${1:-}" = "--fix" ] && fix=1
jobs=${TOLVANE_CHECK_JOBS:-$(nproc)}
# clang reads the GCC build's commands: GCC-only options are ignored, and compiler warnings are
# the build's business (it fails on them), not the checks'.
tidy_args=(-p build/release -quiet -j "$jobs" -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error)
failed=0

# Generated code (build/) and outside code (node_modules/) are not the project's.
mapfile -t cxx_sources < <(git ls-files -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' \
    'bench/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp' 'tools/*.cpp' 'tools/*.hpp')

if [ ! -f build/release/compile_commands.json ]; then
  cmake --preset release >/dev/null
fi
# Names are fixed before the layout: a renamed line may need wrapping again.
if ((fix)); then
  run-clang-tidy "${tidy_args[@]}" -fix -format -style=file -checks='-*,readability-identifier-naming' \
      "^$PWD/(src|tests|bench|fuzz|tools)/" >/dev/null || true
  clang-format -i "${cxx_sources[@]}"
fi

echo "check-style: layout"
if ! clang-format --dry-run --Werror "${cxx_sources[@]}"; then
  echo "check-style: the files above differ from .clang-format's layout (scripts/check-style.sh --fix)" >&2
  failed=1
fi

echo "check-style: build lists"
# Sources are listed by name in a CMakeLists.txt of their folder or above; a file nobody lists is
# never built. (The lists name files below the folder they build, e.g. "platform/dpi.cpp".)
for source in $(git ls-files -- 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp' 'tools/*.cpp'); do
  listed=0
  folder=$(dirname "$source")
  while [ "$folder" != "." ] && ((!listed)); do
    if [ -f "$folder/CMakeLists.txt" ]; then
      tail=$(basename "$source")
      rest=$(dirname "$source")
      while :; do
        grep -qE "(^|[ /(\"])${tail//./\\.}([ )\"]|$)" "$folder/CMakeLists.txt" && { listed=1; break; }
        [ "$rest" = "$folder" ] || [ "$rest" = "." ] && break
        tail="$(basename "$rest")/$tail"
        rest=$(dirname "$rest")
      done
    fi
    folder=$(dirname "$folder")
  done
  if ((!listed)) && ! grep -qF "$source" CMakeLists.txt cmake/*.cmake; then
    echo "$source:1: not listed in any CMakeLists.txt" >&2
    failed=1
  fi
done

echo "check-style: static checks"
# The release build's own compile commands.
if ! run-clang-tidy "${tidy_args[@]}" "^$PWD/(src|tests|bench|fuzz|tools)/" >build/clang-tidy.log 2>&1; then
  grep -E '(error|warning):' build/clang-tidy.log | sort -u >&2
  echo "check-style: clang-tidy found the problems above (full output in build/clang-tidy.log)" >&2
  failed=1
fi

echo "check-style: page scripts and browser tests"
if ! npx --no-install eslint src/report/viewer.js src/report/chart_reduction.js src/report/chart_samples.js tests/browser \
    bench/*.mjs; then
  failed=1
fi

exit "$failed"
