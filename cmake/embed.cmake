# tolvane_embed(<target> <symbol> <file>): compiles <file> into <target> as
#   extern const unsigned char <symbol>[]; extern const std::size_t <symbol>_size;
# The bytes are written by a small host tool so large files (plotly.js) stay fast to build.
if(NOT TARGET tolvane_embed_tool)
  add_executable(tolvane_embed_tool ${CMAKE_SOURCE_DIR}/tools/embed_resource.cpp)
  set_target_properties(tolvane_embed_tool PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
endif()

function(tolvane_embed target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tolvane_embed_tool "${file}" "${out}" "${symbol}"
    DEPENDS tolvane_embed_tool "${file}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
