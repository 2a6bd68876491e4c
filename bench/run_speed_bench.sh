#!/usr/bin/env bash
# Whole-process speed and memory of tolvane-can-cli against python-can, in one run: python-can
# iterating the 100 MiB logs, then the CLI on the 100 MiB and 1 GiB logs, ASC and BLF, heavy
# (four busy signals) and light (two rare signals), with TOLVANE_CAN_THREADS=1, 2 and unset
# (every core, at most 16; BLF parsing then uses one fewer workers than that, the reading thread
# joining their results). Each CLI case runs RUNS times (default 3): the median and the
# minimum wall time and the largest peak RSS are printed. python-can's time on the 1 GiB log
# is its 100 MiB time scaled by the frame count.
#
#   bench/run_speed_bench.sh        # BUILD_DIR=build/release BENCH_DATA=/work/benchdata RUNS=3
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
data=${BENCH_DATA:-/work/benchdata}
runs=${RUNS:-3}
python=/usr/bin/python3
cli=$build/src/cli/tolvane-can-cli
counter=$build/bench/count_frames

heavy="Msg00.Speed,Msg13.Torque,Msg17.Level,Msg19.Energy"
light="RareEvent.Code,RareStatus.Flag"

for tool in "$cli" "$counter" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (build tolvane-can-cli and count_frames; apt package time)" >&2; exit 1; }
done
for file in bench_100M.asc bench_1G.asc bench_100M.blf bench_1G.blf bench.dbc; do
  [[ -s $data/$file ]] || { echo "missing $data/$file (see bench/README.md)" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# measure COMMAND... : one run; sets wall (s) and rss (MiB). GNU time's clock has 10 ms steps,
# so the wall time is taken around it in nanoseconds.
measure() {
  local started ended
  started=$(date +%s%N)
  if ! /usr/bin/time -v -o "$scratch/time" "$@" >"$scratch/out" 2>&1; then
    echo "failed: $*" >&2
    cat "$scratch/out" >&2
    exit 1
  fi
  ended=$(date +%s%N)
  wall=$(awk -v ns=$((ended - started)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/time")
}

# repeat THREADS COMMAND... : RUNS runs; sets median, minimum, peak
repeat() {
  local threads=$1 walls=() peak=0
  shift
  for ((i = 0; i < runs; i++)); do
    if [[ $threads == default ]]; then measure env -u TOLVANE_CAN_THREADS "$@"; else measure env TOLVANE_CAN_THREADS="$threads" "$@"; fi
    walls+=("$wall")
    peak=$(awk -v a="$peak" -v b="$rss" 'BEGIN { print (b > a) ? b : a }')
  done
  read -r median minimum < <(printf '%s\n' "${walls[@]}" | sort -n | awk '{ w[NR] = $1 } END { printf "%s %s\n", w[int((NR + 1) / 2)], w[1] }')
  peak_rss=$peak
}

frames_of() { "$counter" "$1" | sed -n 's/frames=//p'; }

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), tolvane-can-cli from $build, $runs runs per case"
for format in asc blf; do
  cat "$data/bench_100M.$format" "$data/bench_1G.$format" >/dev/null  # page cache warm
  measure "$python" "$root/bench/python_can_${format}_iterate.py" "$data/bench_100M.$format"
  python_wall=$wall python_rss=$rss
  python_frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$scratch/out")
  frames_100M=$(frames_of "$data/bench_100M.$format")
  frames_1G=$(frames_of "$data/bench_1G.$format")
  printf '\n%s: python-can iterating bench_100M: %s s, %s frames, peak RSS %s MiB\n' \
    "${format^^}" "$python_wall" "$python_frames" "$python_rss"
  printf '  %-6s %-6s %-8s %10s %10s %10s %12s %10s\n' log set threads "median s" "min s" "peak MiB" "report MiB" "vs python"
  for size in 100M 1G; do
    log=$data/bench_$size.$format
    frames=$([[ $size == 100M ]] && echo "$frames_100M" || echo "$frames_1G")
    reference=$(awk -v p="$python_wall" -v f="$frames" -v f0="$frames_100M" 'BEGIN { printf "%.3f", p * f / f0 }')
    for set in heavy light; do
      signals=$([[ $set == heavy ]] && echo "$heavy" || echo "$light")
      for threads in 1 2 default; do
        repeat "$threads" "$cli" --log "$log" --definition "$data/bench.dbc" --signals "$signals" --output "$scratch/report.html"
        report_mib=$(awk -v b="$(stat -c %s "$scratch/report.html")" 'BEGIN { printf "%.1f", b / 1048576 }')
        awk -v size="$size" -v set="$set" -v threads="$threads" -v median="$median" -v minimum="$minimum" \
          -v peak="$peak_rss" -v report="$report_mib" -v reference="$reference" 'BEGIN {
          printf "  %-6s %-6s %-8s %10.3f %10.3f %10.1f %12s %9.1fx\n", size, set, threads, median, minimum, peak, report, reference / median }'
      done
    done
  done
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
