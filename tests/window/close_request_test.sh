#!/usr/bin/env bash
# A close request, as the installer sends it, ends the program whatever dialog is open: for each
# dialog the window can show (file dialogs with a new and an existing name, the overwrite
# question, the update question, messages), the program is started on its own X server with the
# dialog open, asked to close, and must end within 20 s with the dialog cancelled and no question
# asked on the way out.
# Usage: close_request_test.sh <close_request_probe.exe> <wine-run.sh> <wine prefix> <work folder>
set -euo pipefail
probe=$1 wine_run=$2 prefix=$3 work=$4
rm -rf "$work" && mkdir -p "$work/data" "$work/reports"
echo "x" >"$work/reports/existing.html"
fail() { echo "FAIL: $*" >&2; exit 1; }

display_number=$((100 + RANDOM % 800))
while [ -e "/tmp/.X$display_number-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":$display_number" -screen 0 1280x800x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number" TOLVANE_WINE_DISPLAY=":$display_number"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
export TOLVANE_CAN_DATA_DIR="Z:$work/data"
export TOLVANE_CAN_UPDATE_MANIFEST_URL="https://127.0.0.1:9/manifest.json"  # fails at once, on loopback
folder="Z:$(printf '%s' "$work/reports" | tr '/' '\\')"

dialog_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Close request probe"\|"Save As"\|"另存为"'; }
for dialog in open save-new save-existing overwrite question message long-message; do
  "$wine_run" "$prefix" "$probe" "$dialog" "$folder" >"$work/$dialog.out" 2>"$work/$dialog.err" &
  program=$!
  shown=0
  for _ in $(seq 300); do dialog_shown && { shown=1; break; }; sleep 0.1; done
  [ "$shown" = 1 ] || { kill "$program" 2>/dev/null; fail "$dialog: the dialog never opened"; }
  sleep 1  # drawn and waiting for the user
  "$wine_run" "$prefix" "$probe" --send
  ended=0
  for _ in $(seq 200); do kill -0 "$program" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
  if [ "$ended" = 0 ]; then
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$work/$dialog-still-running.png" || true
    kill "$program" 2>/dev/null
    fail "$dialog: the program still runs 20 s after the close request (picture in $work)"
  fi
  status=0
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || fail "$dialog: the program ended with status $status: $(cat "$work/$dialog.err")"
  grep -q "^$dialog: cancelled, later question answered no" "$work/$dialog.out" ||
    fail "$dialog: $(cat "$work/$dialog.out")"
  echo "-- $dialog: closed"
done
echo "close request test passed"
