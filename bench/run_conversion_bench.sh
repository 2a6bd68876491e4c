#!/usr/bin/env bash
# Whole-process conversion benchmark, pinned: tolvane-can-convert turning the generated
# ASC log into BLF and the generated BLF log into ASC, against python-can's converter
# (python3 -m can.logconvert) on the same files. Wall time and peak RSS come from GNU time.
# python-can takes minutes per GiB, so by default it converts the 100 MiB logs only and its
# 1 GiB time is scaled by the frame count (PYTHON_FULL=1 runs it on the 1 GiB logs too).
#
# BENCH_CORE is a taskset list: one core (the default) compares the work done, a few cores
# ("4-7") also let the BLF writer's compression threads run side by side.
#
#   bench/run_conversion_bench.sh     # data in /work/benchdata, core 4
#   BUILD_DIR=... BENCH_DATA=... BENCH_CORE=4-7 PYTHON_FULL=1 bench/run_conversion_bench.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
data=${BENCH_DATA:-/work/benchdata}
core=${BENCH_CORE:-4}
python=/usr/bin/python3
convert=$build/src/cli/tolvane-can-convert

for tool in "$convert" "$build/bench/generate_log" "$build/bench/generate_blf" /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
"$python" -c 'import can' || { echo "missing python-can (Debian package python3-can)" >&2; exit 1; }
mkdir -p "$data"
for size in 100M 1G; do
  [[ -s $data/bench_$size.asc && -s $data/bench.dbc ]] ||
    "$build/bench/generate_log" "$data/bench_$size.asc" "$data/bench.dbc" --size "$size"
  [[ -s $data/bench_$size.blf ]] || "$build/bench/generate_blf" "$data/bench_$size.asc" "$data/bench_$size.blf"
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"
converted() {  # NAME COMMAND... : measure, then drop what the command wrote
  measure "$@"
  rm -f "$scratch"/*.asc "$scratch"/*.blf
}

frames() { sed -n 's/^已转换 \([0-9]*\) .*/\1/p' "$scratch/$1.out"; }

printf "core %s, %s cores\n" "$core" "$(nproc)"
printf "  %-10s %-5s %-22s %9s %11s %12s %10s\n" direction log run "wall s" "M frames/s" "peak RSS MB" "vs python"
for direction in asc:blf blf:asc; do
  from=${direction%:*} to=${direction#*:}
  declare -A ours=() python_wall=() count=()
  for size in 100M 1G; do
    cat "$data/bench_$size.$from" >/dev/null
    converted "ours_$size" "$convert" "$data/bench_$size.$from" "$scratch/out.$to"
    ours[$size]="$wall $rss" count[$size]=$(frames "ours_$size")
  done
  for size in 100M 1G; do
    [[ $size == 1G && ${PYTHON_FULL:-0} != 1 ]] && continue
    converted "python_$size" "$python" -m can.logconvert "$data/bench_$size.$from" "$scratch/out.$to"
    python_wall[$size]="$wall $rss"
  done
  scaled=""
  if [[ -z ${python_wall[1G]:-} ]]; then  # python-can's rate on the 100 MiB log, over the 1 GiB log's frames
    read -r w r <<<"${python_wall[100M]}"
    python_wall[1G]="$(awk -v w="$w" -v a="${count[100M]}" -v b="${count[1G]}" 'BEGIN { printf "%.3f", w * b / a }') $r"
    scaled=" (scaled)"
  fi
  for size in 100M 1G; do
    read -r pw pr <<<"${python_wall[$size]}"
    read -r ow orss <<<"${ours[$size]}"
    label=$( [[ $size == 1G ]] && echo "python-can$scaled" || echo "python-can")
    awk -v d="$from->$to" -v s="$size" -v l="$label" -v w="$pw" -v r="$pr" -v f="${count[$size]}" \
      'BEGIN { printf "  %-10s %-5s %-22s %9.3f %11.3f %12.1f %9.1fx\n", d, s, l, w, f / w / 1e6, r, 1 }'
    awk -v d="$from->$to" -v s="$size" -v w="$ow" -v r="$orss" -v f="${count[$size]}" -v p="$pw" \
      'BEGIN { printf "  %-10s %-5s %-22s %9.3f %11.3f %12.1f %9.1fx\n", d, s, "tolvane-can-convert", w, f / w / 1e6, r, p / w }'
  done
  unset ours python_wall count
done
