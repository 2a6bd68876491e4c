#!/usr/bin/env bash
# Windows is the product's home: every core, command-line and Qt-free application source
# must at least compile for it. MinGW-w64 checks the syntax of each file with the Windows
# headers first; the outside libraries' own headers come from the Debian packages
# (-idirafter), since their Windows builds are not packaged here. The update client's
# WinHTTP, BCrypt and CreateProcessW files are checked here; their libcurl, OpenSSL and
# posix_spawn counterparts compile to nothing for Windows.
set -euo pipefail
cd "$(dirname "$0")/../src"
{ git ls-files '*.cpp' | grep -v '^app/'; git ls-files 'app/core/*.cpp'; } |
  xargs -P "$(nproc)" -I{} sh -c \
    'x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -I. -idirafter /usr/include -DTOLVANE_SOURCE_ROOT="\"\"" \
       -DTOLVANE_UPDATE_MANIFEST_URL="\"https://updates.example/latest.json\"" "{}" ||
     { echo "does not compile for Windows: src/{}"; exit 255; }'
