#!/usr/bin/env bash
# Cross-builds Qt (qtbase: Core, Gui, Widgets, Test and the windows and offscreen platform plugins)
# for the Windows build, statically, from Debian's source of qt6-base at the version the Linux build
# uses, with Debian's host tools (moc, rcc, uic of qt6-base-dev-tools) as QT_HOST_PATH.
# The result is cached outside the clone, keyed by the Qt version, the toolchain and this script, so
# that later runs and other clones on this machine find it at once:
#   ${XDG_CACHE_HOME:-~/.cache}/tolvane-can/qt-<version>-<key>/
# build/windows-qt is then a link to that folder, where the windows-app preset looks.
# Usage: scripts/windows-qt.sh [--cached-only]   (--cached-only: link the cache or fail, build nothing)
# TOLVANE_QT_JOBS sets the build's parallel jobs (default: half the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
toolchain="$root/cmake/mingw-w64-toolchain.cmake"
cached_only=0
[ "${1:-}" = "--cached-only" ] && cached_only=1

qt_version="$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)"
compiler="$(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
runtime="$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)"
key="$(printf '%s\n%s\n' "$compiler" "$runtime" | cat - "$0" "$toolchain" | sha256sum | cut -c1-12)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tolvane-can"
prefix="$cache/qt-${qt_version%%+*}-$key"
mkdir -p "$cache" "$root/build"

link_prefix() {
  ln -sfn "$prefix" "$root/build/windows-qt.new" && mv -T "$root/build/windows-qt.new" "$root/build/windows-qt"
  echo "Qt for Windows: $prefix"
}

if [ -e "$prefix/.complete" ]; then
  link_prefix
  exit 0
fi
if ((cached_only)); then
  echo "Qt for Windows is not cached ($prefix)" >&2
  exit 1
fi

# One build at a time per cache entry, even from several clones.
exec 9>"$prefix.lock"
flock 9
if [ -e "$prefix/.complete" ]; then
  link_prefix
  exit 0
fi

cores="$(nproc)"
jobs="${TOLVANE_QT_JOBS:-$(((cores + 1) / 2))}"
work="$cache/qt-work-$key"
rm -rf "$work"
mkdir -p "$work/source"
start=$SECONDS
(cd "$work/source" && apt-get source -q --only-source "qt6-base=$qt_version") >"$work/source.log" 2>&1 || {
  echo "cannot fetch the source of qt6-base $qt_version (see $work/source.log)" >&2
  exit 1
}
source="$(find "$work/source" -mindepth 1 -maxdepth 1 -type d)"

# Only what the window and its tests need; the bundled third-party libraries, since Debian has
# none of them for MinGW. Tablet events need wintab, which Debian's source leaves out.
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_doubleconversion=OFF >"$work/configure.log" 2>&1 || {
  echo "configuring Qt for Windows failed; the end of $work/configure.log:" >&2
  tail -n 40 "$work/configure.log" >&2
  exit 1
}
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || {
  echo "building Qt for Windows failed; the end of $work/build.log:" >&2
  grep -m 20 -B 2 -A 10 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
  exit 1
}
# Installed into its final path (Qt's CMake files keep absolute paths), under a lock, and marked
# complete only at the end: an interrupted install is rebuilt, never used.
rm -rf "$prefix"
cmake --install "$work/build" >"$work/install.log" 2>&1
# Qt's own translations (file dialogs, message-box buttons) for the languages the window speaks.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_{en,ja,ko,zh_CN}.qm "$prefix/translations/"
echo "qt6-base $qt_version, $compiler, mingw-w64 $runtime; built in $((SECONDS - start)) s with $jobs jobs" \
  >"$prefix/.complete"
rm -rf "$work"
cat "$prefix/.complete"
link_prefix
