# Every outside library comes from a Debian package (see scripts/debian-packages.txt); the
# Windows build finds static builds of the same ones in its own prefix (see
# scripts/windows-libraries.sh and cmake/mingw-w64-toolchain.cmake).
if(TOLVANE_WINDOWS_LIBRARIES AND NOT EXISTS "${TOLVANE_WINDOWS_LIBRARIES}/.stamps")
  message(FATAL_ERROR "No Windows libraries in ${TOLVANE_WINDOWS_LIBRARIES}: run scripts/windows-libraries.sh first.")
endif()
# The Windows window links the static Qt that scripts/windows-qt.sh builds (a link to its cache
# folder); moc, rcc and uic are the host's own, from Debian's Qt.
if(TOLVANE_WINDOWS_QT AND TOLVANE_BUILD_APP)
  if(NOT EXISTS "${TOLVANE_WINDOWS_QT}/.complete")
    message(FATAL_ERROR "No Qt for Windows in ${TOLVANE_WINDOWS_QT}: run scripts/windows-qt.sh first.")
  endif()
  file(REAL_PATH "${TOLVANE_WINDOWS_QT}" windows_qt)
  list(APPEND CMAKE_FIND_ROOT_PATH "${windows_qt}")
  list(APPEND CMAKE_PREFIX_PATH "${windows_qt}")
  set(QT_HOST_PATH /usr CACHE PATH "Where the Qt host tools (moc, rcc, uic) are installed")
  # Found here, for the whole tree: a static Qt's link lines name its targets wherever a
  # window target is linked, the tests' folder too.
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(Threads REQUIRED)

# SHA-256 and HTTPS sit behind platform interfaces: Windows has them in its own DLLs (BCrypt,
# WinHTTP), elsewhere OpenSSL and libcurl provide them.
if(WIN32)
  set(TOLVANE_SHA256_LIBRARIES bcrypt)
  set(TOLVANE_HTTPS_LIBRARIES winhttp)
else()
  find_package(OpenSSL REQUIRED)
  find_package(CURL REQUIRED)
  set(TOLVANE_SHA256_LIBRARIES OpenSSL::Crypto)
  set(TOLVANE_HTTPS_LIBRARIES CURL::libcurl OpenSSL::SSL)
endif()
if(TOLVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TOLVANE_BUILD_BENCH AND NOT TOLVANE_FUZZ AND NOT TOLVANE_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
