# Sourced by the whole-process benchmarks. Needs $core (the CPU to pin to) and $scratch.
# measure NAME COMMAND... : runs the command pinned to $core under GNU time; sets wall (s)
# and rss (peak MB); its output is in $scratch/NAME.out. A failing command ends the script.
# GNU time's wall clock has 10 ms steps, so the wall time is taken around it in nanoseconds.
measure() {
  local name=$1 started ended
  shift
  started=$(date +%s%N)
  taskset -c "$core" /usr/bin/time -v -o "$scratch/$name.time" "$@" >"$scratch/$name.out" 2>&1 ||
    { echo "$name failed:" >&2; cat "$scratch/$name.out" >&2; exit 1; }
  ended=$(date +%s%N)
  wall=$(awk -v ns=$((ended - started)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$scratch/$name.time")
}
