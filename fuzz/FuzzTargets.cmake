# The fuzz targets: fuzz/<name>_fuzzer.cpp each, with the libraries it links.
# Included by fuzz/CMakeLists.txt (libFuzzer builds) and tests/CMakeLists.txt (replays).
set(RIGSMITH_FUZZ_TARGETS tagged_block token_reader timecode expr fcurve_file character_map)

set(RIGSMITH_FUZZ_LIBS_tagged_block rigsmith_toolkit rigsmith_math)
set(RIGSMITH_FUZZ_LIBS_token_reader rigsmith_toolkit rigsmith_math)
set(RIGSMITH_FUZZ_LIBS_timecode rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_expr rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_fcurve_file rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_character_map rigsmith_charactermap rigsmith_math rigsmith_toolkit)

# rigsmith_fuzz_source(<name> <out-var>): the target's source when it exists.
function(rigsmith_fuzz_source name out)
  set(source ${CMAKE_SOURCE_DIR}/fuzz/${name}_fuzzer.cpp)
  if(EXISTS ${source})
    set(${out} ${source} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# rigsmith_fuzz_link(<executable> <name>): links the target's libraries (each must exist).
function(rigsmith_fuzz_link executable name)
  rigsmith_require_targets(${executable} ${RIGSMITH_FUZZ_LIBS_${name}})
  target_link_libraries(${executable} PRIVATE ${RIGSMITH_FUZZ_LIBS_${name}})
  target_include_directories(${executable} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
endfunction()
