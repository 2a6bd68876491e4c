#!/usr/bin/env bash
# Builds the outside libraries of the Windows build as static MinGW-w64 libraries into one
# prefix (default build/windows-libraries/prefix), from Debian alone:
#   libdeflate, PCRE2, libzip, pugixml  from `apt-get source`, at the versions the Linux build uses;
#   GoogleTest                          from /usr/src/googletest;
#   zlib                                the static libz.a of libz-mingw-w64-dev;
#   fmt, nlohmann-json                  header-only, from their Debian packages.
# Each library is built once per version and recipe (a stamp in the prefix) and all of them in
# parallel, so a second run costs nothing. Usage: scripts/windows-libraries.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="$(realpath -m "${1:-build/windows-libraries}")"
prefix="$dir/prefix"
stamps="$prefix/.stamps"
toolchain="$root/cmake/mingw-w64-toolchain.cmake"
sysroot=/usr/x86_64-w64-mingw32
recipe="$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)"  # this script and the toolchain
cores="$(nproc)"
((cores <= 8)) || cores=8
jobs=$(((cores + 1) / 2))  # each of the parallel builds
mkdir -p "$dir/logs" "$dir/sources" "$dir/build" "$stamps" "$prefix/lib/pkgconfig" "$prefix/include"

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }

# Unpacks Debian's source of `package` (patches applied); prints its folder and version. The version
# wanted comes first; when the archive no longer serves it, the newest one it serves.
fetch_source() {
  local package=$1 wanted=$2 work="$dir/sources/$1" version
  rm -rf "$work" && mkdir -p "$work"
  for version in "$wanted" $(apt-cache showsrc --only-source "$package" | sed -n 's/^Version: //p' | sort -Vru); do
    if (cd "$work" && apt-get source -q --only-source "$package=$version") >"$dir/logs/$package-source.log" 2>&1; then
      [ "$version" = "$wanted" ] || echo "$package $wanted is not served by the archive; building $version" >&2
      echo "$(find "$work" -mindepth 1 -maxdepth 1 -type d) $version"
      return
    fi
  done
  echo "cannot fetch the source of $package (see $dir/logs/$package-source.log)" >&2
  return 1
}

# A static-only prefix: what a library needs for linking belongs in its plain Libs line.
fold_private_libs() {
  local pc=$1 private
  private="$(sed -n 's/^Libs.private: *//p' "$pc")"
  sed -i -e '/^Libs.private:/d' -e "s|^Libs: .*|& $private|" "$pc"
}

cmake_library() {  # source folder, build name, extra configure options
  local source=$1 name=$2
  shift 2
  rm -rf "$dir/build/$name"
  cmake -S "$source" -B "$dir/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTOLVANE_WINDOWS_LIBRARIES="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$dir/build/$name" -j "$jobs"
  cmake --install "$dir/build/$name"
}

build_libdeflate() {  # its Makefile names the static library libdeflatestatic.lib for MinGW
  rm -rf "$dir/build/libdeflate" && cp -r "$1" "$dir/build/libdeflate"
  make -C "$dir/build/libdeflate" -j "$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar libdeflatestatic.lib
  install -m644 "$dir/build/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  install -m644 "$dir/build/libdeflate/libdeflate.h" "$prefix/include/"
  sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
    -e "s|@VERSION@|${2%%-*}|" "$dir/build/libdeflate/libdeflate.pc.in" >"$prefix/lib/pkgconfig/libdeflate.pc"
}

build_pcre2() {  # JIT on, as in Debian's build; users of the static library declare PCRE2_STATIC
  cmake_library "$1" pcre2 -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_SUPPORT_JIT=ON \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
  sed -i 's|^Cflags: .*|& -DPCRE2_STATIC|' "$prefix/lib/pkgconfig/libpcre2-8.pc"
  fold_private_libs "$prefix/lib/pkgconfig/libpcre2-8.pc"
}

build_libzip() {  # deflate and stored entries only: what workbooks use
  cmake_library "$1" libzip -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include" \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  fold_private_libs "$prefix/lib/pkgconfig/libzip.pc"
}

build_pugixml() { cmake_library "$1" pugixml -DPUGIXML_BUILD_TESTS=OFF; }

build_googletest() { cmake_library "$1" googletest -DBUILD_GMOCK=OFF; }  # the tests use no mocks

# zlib and the header-only libraries are copies, made before the builds that need them.
install -m644 "$sysroot/lib/libz.a" "$prefix/lib/"  # never libz.dll.a: Windows has no zlib1.dll
cp -r /usr/include/nlohmann /usr/include/fmt "$prefix/include/"
mkdir -p "$prefix/share/cmake" "$prefix/lib/cmake/fmt"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
cat >"$prefix/lib/cmake/fmt/fmt-config.cmake" <<'EOF'
# fmt, header-only (its Debian package is built for Linux only).
if(NOT TARGET fmt::fmt)
  add_library(fmt::fmt INTERFACE IMPORTED)
  set_target_properties(fmt::fmt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
endif()
EOF

# name, source package (or a folder), the Debian package whose version pins it
libraries=(
  "libdeflate libdeflate libdeflate-dev"
  "pcre2 pcre2 libpcre2-dev"
  "libzip libzip libzip-dev"
  "pugixml pugixml libpugixml-dev"
  "googletest /usr/src/googletest googletest"
)
# Sources first (quick, one after the other), then every build at once.
todo=()
for entry in "${libraries[@]}"; do
  read -r name package pin <<<"$entry"
  version="$(source_version "$pin")"
  [ -e "$stamps/$name-$version-$recipe" ] && continue
  source="$package" built="$version"
  if [ ! -d "$package" ]; then
    fetched="$(fetch_source "$package" "$version")"
    read -r source built <<<"$fetched"
  fi
  todo+=("$name $source $built $stamps/$name-$version-$recipe")
done

pids=()
names=()
for entry in "${todo[@]}"; do
  read -r name source built stamp <<<"$entry"
  (
    set -e
    start=$SECONDS
    "build_$name" "$source" "$built"
    rm -f "$stamps/$name"-* && touch "$stamp"
    echo "built $name $built in $((SECONDS - start)) s"
  ) >"$dir/logs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    tail -n 1 "$dir/logs/${names[$i]}.log"
  else
    echo "building ${names[$i]} for Windows failed; the end of $dir/logs/${names[$i]}.log:" >&2
    tail -n 30 "$dir/logs/${names[$i]}.log" >&2
    failed=1
  fi
done
exit "$failed"
