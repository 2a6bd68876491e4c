#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix, with the real program on an X server (Xvfb):
#   1. a silent install with /ADDTOPATH puts the program and the command lines where the
#      Start-menu entry points, registers the uninstaller for the user with its publisher, and
#      appends the folder to the user's PATH;
#   2. the installed program starts and shows its window: on a first start in Windows' display
#      language, then in each of its four languages (pictures in <work>/pictures);
#   3. a newer installer without /CLOSEAPPLICATIONS, while the program runs, says the file is in
#      use and changes nothing; so does the uninstaller, with a failure status;
#   4. the newer installer with /CLOSEAPPLICATIONS closes the running program and replaces it;
#   5. the uninstaller removes the program, its entry, its registration and its PATH entry, and
#      keeps the data folder and the rest of PATH;
#   6. /D= installs into another folder, and a later update without it finds that copy there;
#   7. Explorer's "Open with Tolvane CAN": files given to the program open as a drop does, and a
#      second start hands its files to the running window.
# Usage: installer_test.sh <installer.exe> <tolvane_can.nsi> <stage folder> <file list> <work folder>
#                          <publisher> <copyright>
set -euo pipefail
installer=$1 script=$2 stage=$3 files=$4 work=$5 publisher=$6 copyright=$7
rm -rf "$work" && mkdir -p "$work/pictures"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ="${TZ:-UTC0}"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# One X server for the whole test; Wine draws its windows there.
display_number=$((100 + RANDOM % 800))
while [ -e "/tmp/.X$display_number-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":$display_number" -screen 0 1280x800x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display_number"
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
wineboot --init >/dev/null 2>&1
wineserver --wait

user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
local_app_data="$user_dir/AppData/Local"
installed="$local_app_data/Programs/Tolvane CAN"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tolvane CAN.lnk"
data="$local_app_data/Tolvane_CAN"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane CAN'
windows_folder='C:\users\'"$(id -un)"'\AppData\Local\Programs\Tolvane CAN'
windows_program="$windows_folder\tolvane-can.exe"
other_path='C:\Some Tools;%USERPROFILE%\bin'  # the user's own PATH, which must survive

window_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Tolvane CAN v'; }
wait_for() {  # condition, seconds
  local tenths=$(($2 * 10))
  for ((i = 0; i < tenths; i++)); do "$1" && return 0; sleep 0.1; done
  return 1
}
window_gone() { ! window_shown; }
picture() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$work/pictures/$1.png"; }
start_installed() { (cd "$installed" && exec wine "$installed/tolvane-can.exe" >>"$work/program.log" 2>&1) & }
registry_value() {  # key, value name: the value's data, or nothing
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# The uninstaller runs from a copy of itself, so its own status is lost; a caller that wants it
# makes the copy itself and names the folder with _?= (NSIS's rule). Prints the status.
uninstall_status() {  # installed folder (this system's path), the same as Windows names it
  cp "$1/uninstall.exe" "$work/uninstall-copy.exe"
  local status=0
  # Unquoted words: NSIS reads _?= and /D= only without quotes.
  # shellcheck disable=SC2086
  wine "$work/uninstall-copy.exe" /S _?=$2 || status=$?  # runs in place and waits
  echo "$status"
}

step "silent install with /ADDTOPATH into a fresh prefix"
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$other_path" /f >/dev/null 2>&1
wine "$installer" /S /ADDTOPATH || fail "the silent install ended with status $?"
wineserver --wait
for file in tolvane-can.exe tolvane-can-cli.exe tolvane-can-convert.exe VERSION assets/tolvane_can.ico uninstall.exe; do
  [ -f "$installed/$file" ] || fail "not installed: $file"
done
for program in tolvane-can.exe tolvane-can-cli.exe tolvane-can-convert.exe; do
  cmp -s "$stage/$program" "$installed/$program" || fail "the installed $program is not the built one"
done
version_line="$(cd "$installed" && wine "$installed/tolvane-can-cli.exe" --help 2>&1 | tr -d '\r')" ||
  fail "the installed command line does not run"
[ -n "$version_line" ] || fail "the installed command line printed nothing"
[ "$(registry_value 'HKCU\Environment' Path)" = "$other_path;$windows_folder" ] ||
  fail "PATH is not the user's own with the folder appended: $(registry_value 'HKCU\Environment' Path)"
[ "$(registry_value "$uninstall_key" Publisher)" = "$publisher" ] || fail "the uninstall entry has no publisher"
strings -el "$installer" | grep -qF "$copyright" || fail "the installer has no LegalCopyright \"$copyright\""
strings -el "$installed/tolvane-can.exe" | grep -qF "$copyright" || fail "the program has no LegalCopyright"
for extension in asc blf dbc; do
  verb="HKCU\\Software\\Classes\\SystemFileAssociations\\.$extension\\shell\\TolvaneCAN"
  wine reg query "$verb" /ve 2>/dev/null | tr -d '\r' | grep -q 'REG_SZ *Open with Tolvane CAN$' ||
    fail "no \"Open with Tolvane CAN\" for .$extension"
  wine reg query "$verb\\command" /ve 2>/dev/null | tr -d '\r' | grep -qF "\"$windows_program\" \"%1\"" ||
    fail "the .$extension verb does not start $windows_program with the file"
  ! wine reg query "HKCU\\Software\\Classes\\.$extension" /ve 2>/dev/null | grep -q REG_SZ ||
    fail "the installer took over the default application of .$extension"
done
[ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"
# A shell link keeps its target's local path as text.
grep -aqF "$windows_program" "$shortcut" || fail "the Start-menu entry does not point to $windows_program"
wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | tr -d '\r' | grep -qF 'uninstall.exe' ||
  fail "no uninstaller registered under $uninstall_key"
[ ! -e "$data" ] || fail "the installer made the data folder"

step "a first start speaks the system's language: English where Wine's C locale says en-US"
(cd "$installed" && LC_ALL=C exec wine "$installed/tolvane-can.exe" >>"$work/program.log" 2>&1) &
wait_for window_shown 60 || fail "no window of the installed program on its first start"
xwininfo -root -tree | grep -qF ' · Local CAN Signal Analysis"' ||
  fail "the first start is not in English: $(xwininfo -root -tree | grep -F '"Tolvane CAN v')"
sleep 4
picture "first_start_en-US"
wineserver -k && wineserver --wait

step "the installed program shows its window in each language"
for language in zh-CN en ja ko; do
  mkdir -p "$data"
  printf '{\n  "log_path": "",\n  "definition_path": "",\n  "report_directory": "",\n  "channel": "1",\n  "language": "%s"\n}' \
    "$language" >"$data/state.json"
  start_installed
  wait_for window_shown 60 || fail "no window of the installed program ($language)"
  sleep 4  # maximised and drawn
  picture "installed_$language"
  wineserver -k && wineserver --wait
done
[ -f "$data/logs/app.log" ] || fail "the installed program kept no log in its data folder"

step "files on the command line open as a drop does; a second start hands its file to the running window"
samples="$user_dir/Documents/日志 样例"
mkdir -p "$samples"
cp "$(dirname "$script")/../../examples/demo.dbc" "$(dirname "$script")/../../examples/demo.asc" "$samples/"
windows_samples='C:\users\'"$(id -un)"'\Documents\日志 样例'
saved() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1], encoding="utf-8")).get(sys.argv[2], ""))' "$data/state.json" "$1"; }
definition_taken() { [ "$(saved definition_path)" = "$windows_samples\demo.dbc" ]; }
log_taken() { [ "$(saved log_path)" = "$windows_samples\demo.asc" ]; }
(cd "$installed" && exec wine "$installed/tolvane-can.exe" "$windows_samples\demo.dbc" >>"$work/program.log" 2>&1) &
wait_for window_shown 60 || fail "no window when started with a definition file"
wait_for definition_taken 20 || fail "the definition file given on the command line was not read: $(saved definition_path)"
second_status=0
(cd "$installed" && timeout 60 wine "$installed/tolvane-can.exe" "$windows_samples\demo.asc") || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second start ended with status $second_status"
wait_for log_taken 20 || fail "the running window did not take the log of the second start: $(saved log_path)"
[ "$(xwininfo -root -tree | grep -c '"Tolvane CAN v')" -eq 1 ] || fail "a second window opened"
picture "opened_from_explorer"
wineserver -k && wineserver --wait

# A newer build: the same program with a later VERSION, packed by the same script.
newer_stage="$work/newer"
mkdir -p "$newer_stage"
cp -r "$stage"/*.exe "$stage/assets" "$stage/translations" "$newer_stage/"
echo "99.0.0" >"$newer_stage/VERSION"
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=99.0.0 "-DSTAGE=$newer_stage" "-DFILES=$files" \
  "-DPUBLISHER=$publisher" "-DCOPYRIGHT=$copyright" \
  "-DOUTFILE=$work/Tolvane_CAN_Setup_99.0.0.exe" "$script" >"$work/makensis.log" 2>&1 ||
  fail "makensis failed (see $work/makensis.log)"
old_version="$(cat "$installed/VERSION")"

step "an update while the program runs, without /CLOSEAPPLICATIONS: file in use, nothing changed"
start_installed
wait_for window_shown 60 || fail "no window of the installed program"
status=0
wine "$work/Tolvane_CAN_Setup_99.0.0.exe" /S || status=$?
[ "$status" -ne 0 ] || fail "the installer reported success although the program was running"
[ "$(cat "$installed/VERSION")" = "$old_version" ] || fail "a failed installation changed VERSION"
window_shown || fail "the installer closed the program without /CLOSEAPPLICATIONS"
status="$(uninstall_status "$installed" "$windows_folder")"
[ "$status" -ne 0 ] || fail "the uninstaller reported success although the program was running"
for file in tolvane-can.exe tolvane-can-cli.exe VERSION uninstall.exe; do
  [ -f "$installed/$file" ] || fail "a refused uninstall removed $file"
done
window_shown || fail "the uninstaller closed the program without /CLOSEAPPLICATIONS"

step "the update with /CLOSEAPPLICATIONS closes the running program and replaces it"
wine "$work/Tolvane_CAN_Setup_99.0.0.exe" /S /CLOSEAPPLICATIONS || fail "the update ended with status $?"
window_gone || fail "the running program is still there"
[ "$(tr -d '\r\n' <"$installed/VERSION")" = "99.0.0" ] || fail "the update did not replace VERSION"
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q '99\.0\.0' ||
  fail "the registration does not name the new version"
wineserver --wait

step "the uninstaller removes the program and its PATH entry, and keeps the data folder"
status="$(uninstall_status "$installed" "$windows_folder")"
[ "$status" -eq 0 ] || fail "the uninstaller ended with status $status"
[ ! -e "$installed" ] || fail "left behind: $(ls -A "$installed")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the registration is still there"
! wine reg query 'HKCU\Software\Classes\SystemFileAssociations\.asc\shell\TolvaneCAN' >/dev/null 2>&1 ||
  fail "\"Open with Tolvane CAN\" is still there"
[ -f "$data/state.json" ] && [ -f "$data/logs/app.log" ] || fail "the uninstaller touched the data folder"
[ "$(registry_value 'HKCU\Environment' Path)" = "$other_path" ] ||
  fail "PATH is not the user's own again: $(registry_value 'HKCU\Environment' Path)"

step "/D= installs into another folder; an update without it goes there too"
custom="$WINEPREFIX/drive_c/Tools/Tolvane Custom"
# The folder as NSIS wants it: the last words, without quotes (two words for Wine to join).
wine "$installer" /S '/D=C:\Tools\Tolvane' Custom || fail "the install with /D= ended with status $?"
wineserver --wait
[ -f "$custom/tolvane-can.exe" ] || fail "/D= did not install into C:\Tools\Tolvane Custom"
[ ! -e "$installed" ] || fail "/D= installed into the default folder too"
wine "$work/Tolvane_CAN_Setup_99.0.0.exe" /S /CLOSEAPPLICATIONS || fail "the update ended with status $?"
wineserver --wait
[ ! -e "$installed" ] || fail "the update installed beside the copy in C:\Tools\Tolvane Custom"
[ "$(tr -d '\r\n' <"$custom/VERSION")" = "99.0.0" ] || fail "the update did not replace the copy in its folder"
[ "$(registry_value "$uninstall_key" InstallLocation)" = 'C:\Tools\Tolvane Custom' ] ||
  fail "the uninstall entry does not name the folder: $(registry_value "$uninstall_key" InstallLocation)"
grep -aqF 'C:\Tools\Tolvane Custom\tolvane-can.exe' "$shortcut" || fail "the Start-menu entry does not point to the copy"
status="$(uninstall_status "$custom" 'C:\Tools\Tolvane Custom')"
[ "$status" -eq 0 ] && [ ! -e "$custom" ] || fail "the copy in C:\Tools\Tolvane Custom was not removed ($status)"
echo "installer test passed; pictures in $work/pictures"
