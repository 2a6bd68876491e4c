#!/usr/bin/env bash
# Builds everything and runs every test: unit tests (release and sanitizer builds),
# the browser tests of the report, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

if compgen -G "tests/browser/*.test.mjs" >/dev/null; then
  TOLVANE_CLI="$PWD/build/release/src/cli/tolvane-can-cli" node --test --test-concurrency=2 tests/browser/
fi

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  scripts/fuzz.sh "${TOLVANE_FUZZ_SECONDS:-15}"
fi
