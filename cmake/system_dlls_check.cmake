# cmake -DOBJDUMP=<objdump> -DEXECUTABLE=<file.exe> -P system_dlls_check.cmake
# Passes when the executable imports only DLLs that every Windows installation has, so it
# runs when copied alone to another machine; prints the DLLs either way.
cmake_minimum_required(VERSION 3.25)
set(system_dlls
  advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32
  msvcrt netapi32 ntdll ole32
  oleaut32 rpcrt4 secur32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version
  winhttp winmm ws2_32 wtsapi32)

execute_process(COMMAND "${OBJDUMP}" -p "${EXECUTABLE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXECUTABLE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
set(imports "")
set(foreign "")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  list(APPEND imports "${dll}")
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}")
  endif()
endforeach()
list(JOIN imports " " shown)
get_filename_component(program "${EXECUTABLE}" NAME)
message(STATUS "${program} imports: ${shown}")
if(foreign)
  list(JOIN foreign " " shown)
  message(FATAL_ERROR "${program} needs DLLs that Windows does not ship: ${shown}")
endif()
