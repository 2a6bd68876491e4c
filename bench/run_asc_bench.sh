#!/usr/bin/env bash
# End-to-end ASC decoding benchmark on one core: for each log size, the time to read the file
# (cat, the floor), python-can's ASCReader iterating it, and tolvane-can-cli decoding four
# signals into a report, then two rare signals (few samples kept) into a report. Wall time and
# peak RSS come from GNU time; frame rates use python-can's frame count.
#
#   bench/run_asc_bench.sh            # sizes 100M and 1G, data in /work/benchdata
#   BENCH_SIZES="1G" BUILD_DIR=... BENCH_DATA=... BENCH_CORE=3 bench/run_asc_bench.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
data=${BENCH_DATA:-/work/benchdata}
core=${BENCH_CORE:-3}
sizes=${BENCH_SIZES:-"100M 1G"}
python=/usr/bin/python3
cli=$build/src/cli/tolvane-can-cli
generator=$build/bench/generate_log

busy_signals="Msg00.Speed,Msg13.Torque,Msg17.Level,Msg19.Energy"
rare_signals="RareEvent.Code,RareStatus.Flag"

for tool in "$cli" "$generator" /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool (build tolvane-can-cli and generate_log; apt package time)" >&2; exit 1; }
done
mkdir -p "$data"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

row() {  # LABEL WALL RSS FRAMES BYTES PYTHON_WALL
  awk -v label="$1" -v wall="$2" -v rss="$3" -v frames="$4" -v bytes="$5" -v base="$6" 'BEGIN {
    ratio = (base > 0 && wall > 0) ? sprintf("%.1fx", base / wall) : "-"
    printf "  %-34s %8.3f %12.3f %9.0f %12.1f %10s\n", label, wall, frames / wall / 1e6, bytes / wall / 1e6, rss, ratio }'
}

echo "core $core, $(nproc) cores, $(uname -r), tolvane-can-cli from $build"
for size in $sizes; do
  log=$data/bench_$size.asc
  dbc=$data/bench.dbc
  if [[ ! -s $log || ! -s $dbc ]]; then
    "$generator" "$log" "$dbc" --size "$size"
  fi
  bytes=$(stat -c %s "$log")

  measure cat sh -c 'cat "$1" >/dev/null' sh "$log"  # warms the page cache for the runs below
  measure cat sh -c 'cat "$1" >/dev/null' sh "$log"
  cat_wall=$wall cat_rss=$rss
  measure python "$python" "$root/bench/python_can_asc_iterate.py" "$log"
  python_wall=$wall python_rss=$rss
  frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$scratch/python.out")
  measure busy "$cli" --log "$log" --definition "$dbc" --signals "$busy_signals" --output "$scratch/busy.html"
  busy_wall=$wall busy_rss=$rss
  measure rare "$cli" --log "$log" --definition "$dbc" --signals "$rare_signals" --output "$scratch/rare.html"
  rare_wall=$wall rare_rss=$rss

  printf '\nlog %s: %s bytes, %s frames; reports %s MB (4 signals), %s MB (rare)\n' "$size" "$bytes" "$frames" \
    "$(awk -v b="$(stat -c %s "$scratch/busy.html")" 'BEGIN { printf "%.1f", b / 1e6 }')" \
    "$(awk -v b="$(stat -c %s "$scratch/rare.html")" 'BEGIN { printf "%.1f", b / 1e6 }')"
  printf "  %-34s %8s %12s %9s %12s %10s\n" run "wall s" "M frames/s" "MB/s" "peak RSS MB" "vs python"
  row "cat > /dev/null (floor)" "$cat_wall" "$cat_rss" "$frames" "$bytes" 0
  row "python-can ASCReader" "$python_wall" "$python_rss" "$frames" "$bytes" "$python_wall"
  row "cli: 4 signals + report" "$busy_wall" "$busy_rss" "$frames" "$bytes" "$python_wall"
  row "cli: 2 rare signals + report" "$rare_wall" "$rare_rss" "$frames" "$bytes" "$python_wall"
done
