#!/usr/bin/env bash
# End-to-end BLF decoding benchmark on one core: python-can's BLFReader merely iterating a
# generated BLF log, against tolvane-can-cli decoding four signals from it into a report, and
# the fused decode alone (blf_decode_tool, no report). Wall time and peak RSS come from GNU time.
# When the same frames written by python-can's BLFWriter are present (bench/python_can_write_blf.py,
# bench_1G_python_can.blf next to the log), that file is iterated and decoded too, and the CLI's
# per-signal sample counts from both files are compared.
#
#   bench/run_blf_bench.sh     # data in /work/benchdata-blf, core 2
#   BUILD_DIR=... BENCH_DATA=... BENCH_CORE=3 PYTHON_CAN_BLF=... bench/run_blf_bench.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
data=${BENCH_DATA:-/work/benchdata-blf}
core=${BENCH_CORE:-2}
python=/usr/bin/python3
cli=$build/src/cli/tolvane-can-cli
decode_tool=$build/bench/blf_decode_tool
signals="Msg00.Speed,Msg13.Torque,Msg17.Level,Msg19.Energy"

for tool in "$cli" "$decode_tool" "$build/bench/generate_log" "$build/bench/generate_blf" /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
mkdir -p "$data"
asc=$data/bench_1G.asc dbc=$data/bench.dbc log=$data/bench_1G.blf
[[ -s $asc && -s $dbc ]] || "$build/bench/generate_log" "$asc" "$dbc" --size 1G
[[ -s $log ]] || "$build/bench/generate_blf" "$asc" "$log"
pylog=${PYTHON_CAN_BLF:-$data/bench_1G_python_can.blf}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

cat "$log" >/dev/null
measure python "$python" "$root/bench/python_can_blf_iterate.py" "$log"
python_wall=$wall python_rss=$rss
frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$scratch/python.out")
measure cli "$cli" --log "$log" --definition "$dbc" --signals "$signals" --output "$scratch/report.html"
cli_wall=$wall cli_rss=$rss
measure decode "$decode_tool" "$log" "$dbc" "$signals"
decode_wall=$wall decode_rss=$rss
runs=("python-can BLFReader iterate|$python_wall|$python_rss|$python_wall"  # label|wall|rss|python wall
      "cli: 4 signals + report|$cli_wall|$cli_rss|$python_wall" "decode_blf: 4 signals|$decode_wall|$decode_rss|$python_wall")
if [[ -s $pylog ]]; then
  cat "$pylog" >/dev/null
  measure pypython "$python" "$root/bench/python_can_blf_iterate.py" "$pylog"
  pypython_wall=$wall
  runs+=("python-can file: BLFReader|$wall|$rss|$pypython_wall")
  measure pycli "$cli" --log "$pylog" --definition "$dbc" --signals "$signals" --output "$scratch/pyreport.html"
  runs+=("python-can file: cli 4 signals|$wall|$rss|$pypython_wall")
  for report in report pyreport; do
    "$python" "$root/bench/report_trace_counts.py" "$scratch/$report.html" >"$scratch/$report.counts"
  done
fi

echo "core $core, $(nproc) cores; $log: $(stat -c %s "$log") bytes, $frames frames; $(sed -n 1p "$scratch/decode.out")"
printf "  %-32s %8s %12s %12s %10s\n" run "wall s" "M frames/s" "peak RSS MB" "vs python"
for run in "${runs[@]}"; do
  IFS='|' read -r label w r b <<<"$run"
  awk -v l="$label" -v w="$w" -v r="$r" -v f="$frames" -v b="$b" \
    'BEGIN { printf "  %-32s %8.3f %12.3f %12.1f %9.1fx\n", l, w, f / w / 1e6, r, b / w }'
done
if [[ -s $pylog ]]; then
  echo "$pylog: $(stat -c %s "$pylog") bytes, $(sed -n 's/.*frames=\([0-9]*\).*/\1/p' "$scratch/pypython.out") frames"
  echo "  cli report per signal (samples, first and last time), our file | python-can file:"
  paste -d'|' "$scratch/report.counts" "$scratch/pyreport.counts" | sed 's/^/    /'
  if diff <(cut -d' ' -f1,2 "$scratch/report.counts") <(cut -d' ' -f1,2 "$scratch/pyreport.counts") >/dev/null; then
    echo "  same sample counts"
  else
    echo "  SAMPLE COUNTS DIFFER" >&2
    exit 1
  fi
fi
