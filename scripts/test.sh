#!/usr/bin/env bash
# Checks the conventions, builds everything and runs every test: unit tests (release and sanitizer builds), the
# browser tests of the report, the Windows build's unit tests under Wine, and a short run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The conventions first: layout, static checks and names, page scripts (fails with file and line).
scripts/check-style.sh

results=$(mktemp)
trap 'rm -f "$results"' EXIT

for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)" | tee -a "$results"
done
# Once more on the serial reference path of the log readers (the runs above use every core).
TOLVANE_CAN_THREADS=1 ctest --preset release -j "$(nproc)" | tee -a "$results"

# The threaded log readers and report packing under the thread sanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
for suite in test_common test_decoding test_log_readers test_report; do
  TSAN_OPTIONS=halt_on_error=1 "build/tsan/tests/$suite" --gtest_brief=1
done

if compgen -G "tests/browser/*.test.mjs" >/dev/null; then
  TOLVANE_CLI="$PWD/build/release/src/cli/tolvane-can-cli" node --test --test-concurrency=2 tests/browser/ | tee -a "$results"
fi

# Windows: the core, the command lines and their tests cross-built with MinGW-w64 (outside
# libraries built once per clone), the tests run under Wine (its prefix made meanwhile).
scripts/wine-run.sh build/windows/wine &
wine_prefix=$!
scripts/windows-libraries.sh
wait "$wine_prefix"
cmake --preset windows >/dev/null
cmake --build --preset windows
# A test that fails is run once more: now and then, with many programs starting under Wine at
# once, one fails before it runs at all (no output, well under a second); a real failure fails twice.
ctest --preset windows -j "$(nproc)" --repeat until-pass:2 | tee -a "$results"

# The Windows window and its installer need Qt for Windows, built once per machine and cached
# outside the clone (scripts/windows-qt.sh: minutes on 8 cores, most of an hour on 2). Without the
# cache it is built only where the cores make that fit CI's time; otherwise the run says so.
qt_cores=8
if scripts/windows-qt.sh --cached-only >/dev/null 2>&1 || (($(nproc) >= qt_cores)); then
  scripts/build.sh windows-app
  # Native windows (the close request, the installer's checks) need an X server under Wine.
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" sh -c \
    'TOLVANE_WINE_DISPLAY="$DISPLAY" ctest --preset windows-app -j "$0" --repeat until-pass:2' "$(nproc)" |
    tee -a "$results"
else
  echo "NOT RUN: the Windows window and installer tests: Qt for Windows is not cached and this machine has" \
    "$(nproc) cores (fewer than $qt_cores); run scripts/windows-qt.sh once to cache it" | tee -a "$results"
fi

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  scripts/fuzz.sh "${TOLVANE_FUZZ_SECONDS:-15}"
fi

# One closing line over all runners (each runner above already failed the script on a failure).
awk '/tests passed, [0-9]+ tests failed out of/ { passed += $NF - $4; failed += $4 }
     /^# pass / { passed += $3 } /^# fail / { failed += $3 } /^NOT RUN: / { not_run++ }
     /\(Skipped\)$/ { skipped++ }  # ctest counts skipped tests among the passed ones
     END { printf "total: %d passed, %d failed", passed - skipped, failed
           if (skipped) printf ", %d skipped", skipped
           if (not_run) printf "; %d suite(s) NOT RUN (see the NOT RUN lines above)", not_run
           printf "\n" }' "$results"
