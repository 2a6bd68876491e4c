#!/usr/bin/env bash
# The window under load: start-up, memory after start, and the longest UI-thread stall
# while a report of the generated 1 GiB ASC log runs through the window's own worker.
# BUILD_DIR (default build/release), BENCH_DATA (default /work/benchdata).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/release}"
data="${BENCH_DATA:-/work/benchdata}"
log="${BENCH_LOG:-$data/bench_1G.asc}"
signals="${BENCH_SIGNALS:-Msg00.Speed,Msg13.Torque,Msg17.Level,Msg19.Energy}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TOLVANE_CAN_DATA_DIR="$scratch/data" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x780x24 -dpi 96" \
  "$build/bench/window_report_probe" "$log" "$data/bench.dbc" "$signals" "${BENCH_CHANNEL:-1}" "$scratch/report.html"
