# tolvane_add_system_dll_tests(): one test per executable of the build, passing when it
# imports only DLLs that every Windows has (see system_dlls_check.cmake).
function(tolvane_add_system_dll_tests)
  set(directories "${CMAKE_SOURCE_DIR}")
  while(directories)
    list(POP_FRONT directories directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        add_test(NAME SystemDlls.${target}
                 COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP} -DEXECUTABLE=$<TARGET_FILE:${target}>
                         -P "${CMAKE_SOURCE_DIR}/cmake/system_dlls_check.cmake")
        set(labels windows)
        if(directory STREQUAL "${CMAKE_SOURCE_DIR}/src/app")
          list(APPEND labels window)  # the window's programs: run with the window's tests
        endif()
        set_tests_properties(SystemDlls.${target} PROPERTIES LABELS "${labels}")
      endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
  endwhile()
endfunction()
