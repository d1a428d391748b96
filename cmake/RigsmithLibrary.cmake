# rigsmith_require_targets(<user> [targets...])
# Every target a library, test or tool names must exist by then (the lower layers are declared
# first): a missing one is a configure error, never a silently dropped link.
function(rigsmith_require_targets user)
  foreach(dep ${ARGN})
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${user} needs ${dep}, which is not defined (a folder without sources, "
                          "or declared after its user).")
    endif()
  endforeach()
endfunction()

# rigsmith_library(<target> <folders> [deps...])
# One static library of the folders' own *.cpp files (not their subfolders); <folders> is one
# folder or a ;-list. Each library exports its own folders' headers and, through its
# dependencies, those of the layers beneath it. A folder without sources yet defines no target.
function(rigsmith_library target folders)
  set(sources "")
  set(includes "")
  foreach(folder ${folders})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
    list(APPEND includes ${CMAKE_SOURCE_DIR}/${folder})
  endforeach()
  if(NOT sources)
    return()
  endif()
  rigsmith_require_targets(${target} ${ARGN})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${includes})
  target_link_libraries(${target} PUBLIC ${ARGN} PRIVATE rigsmith_warnings)
endfunction()

# rigsmith_tests(<folder> [libs...])
# Every tests/<folder>/*Test.cpp becomes its own executable, run by ctest as one test,
# so a test file builds and runs on its own (cmake --build <dir> --target <folder>_<Stem>).
# The libraries named must exist once the folder has tests.
function(rigsmith_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*Test.cpp)
  if(NOT sources)
    return()
  endif()
  rigsmith_require_targets("tests/${folder}" ${ARGN})
  string(REPLACE "/" "_" prefix ${folder})
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(name ${prefix}_${stem})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main rigsmith_warnings)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
      RIGSMITH_FIXTURES="${CMAKE_SOURCE_DIR}/tests/${folder}/fixtures"
      RIGSMITH_BINARY_DIR="${CMAKE_BINARY_DIR}"
      RIGSMITH_TEST_MODELS_DIR="${RIGSMITH_TEST_MODELS_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 300)
  endforeach()
endfunction()
