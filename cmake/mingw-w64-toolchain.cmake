# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
# Outside libraries come from TOLVANE_WINDOWS_LIBRARIES, the static prefix that
# scripts/windows-libraries.sh builds from Debian's sources, and from MinGW's own sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The prefix reaches try_compile projects too. It comes first, so that its static libz.a
# wins over the sysroot's libz.dll.a (which would need a zlib1.dll).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVANE_WINDOWS_LIBRARIES)
set(CMAKE_FIND_ROOT_PATH ${TOLVANE_WINDOWS_LIBRARIES} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's files, never the Linux ones.
if(TOLVANE_WINDOWS_LIBRARIES)
  set(ENV{PKG_CONFIG_LIBDIR} "${TOLVANE_WINDOWS_LIBRARIES}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Executables carry the C and C++ runtimes and winpthreads inside, so they need only the
# DLLs that every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
