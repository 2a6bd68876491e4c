#!/usr/bin/env bash
# Installs every Debian and npm dependency; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < <(grep -v -E '^\s*(#|$)' scripts/debian-packages.txt)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (with its own npm); take Debian's only when absent.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
# The Windows build compiles some libraries from Debian's sources (scripts/windows-libraries.sh):
# source entries for the same archives as the binary ones.
source_list=/etc/apt/sources.list.d/tolvane-can-sources.sources
refresh=0
if [ ! -e "$source_list" ] && ! apt-cache showsrc --only-source libdeflate 2>/dev/null | grep -q '^Package:'; then
  if [ -e /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
  else
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
  fi | $sudo_cmd tee "$source_list" >/dev/null
  refresh=1
fi
if ((${#missing[@]} || refresh)); then
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
fi
if ((${#missing[@]})); then
  $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
