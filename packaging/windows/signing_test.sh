#!/usr/bin/env bash
# The signing step with a throw-away certificate: a program and an installer packed with SIGN are
# signed by that certificate (makensis runs the same command on the uninstaller before packing
# it), and a wrong password fails the step and leaves the file as it was.
# Usage: signing_test.sh <sign_windows.cmake> <tolvane_can.nsi> <stage folder> <file list> <work folder>
set -euo pipefail
sign_script=$1 script=$2 stage=$3 files=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Tolvane CAN test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/certificate.pem" 2>/dev/null
printf 'test password' >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/certificate.pem" -passout "file:$work/password" \
  -out "$work/certificate.pfx"
sign() { cmake "-DCERTIFICATE=$work/certificate.pfx" "-DPASSWORD_FILE=$2" "-DFILE=$1" -P "$sign_script"; }
verified() { osslsigncode verify -CAfile "$work/certificate.pem" -in "$1" >"$work/verify.log" 2>&1; }

cp "$stage/tolvane-can-cli.exe" "$work/program.exe"
! verified "$work/program.exe" || fail "the built program is signed already"
sign "$work/program.exe" "$work/password" >/dev/null || fail "signing the program failed"
verified "$work/program.exe" || fail "the signed program does not verify: $(cat "$work/verify.log")"

cp "$stage/tolvane-can-cli.exe" "$work/unsigned.exe"
printf 'wrong' >"$work/wrong"
! sign "$work/unsigned.exe" "$work/wrong" >/dev/null 2>&1 || fail "a wrong password signed the program"
cmp -s "$stage/tolvane-can-cli.exe" "$work/unsigned.exe" || fail "a failed signing changed the program"
[ ! -e "$work/unsigned.exe.signing" ] || fail "a failed signing left its temporary file"

sign_command="\"$(command -v cmake)\" \"-DCERTIFICATE=$work/certificate.pfx\" \"-DPASSWORD_FILE=$work/password\" \"-DFILE=%1\" -P \"$sign_script\""
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=1.0.0 "-DSTAGE=$stage" "-DFILES=$files" -DPUBLISHER=Test -DCOPYRIGHT=Test \
  "-DSIGN=$sign_command" "-DOUTFILE=$work/Setup.exe" "$script" >"$work/makensis.log" 2>&1 ||
  fail "makensis with SIGN failed (see $work/makensis.log)"
verified "$work/Setup.exe" || fail "the installer does not verify: $(cat "$work/verify.log")"
echo "signing test passed"
