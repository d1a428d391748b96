# The warnings every target of the project builds with, in one INTERFACE target that each
# library, executable, test and fuzz target links; RIGSMITH_WERROR makes them errors.
# A warning inside a third-party header is silenced where that header is included.
add_library(rigsmith_warnings INTERFACE)
# GCC's -Wshadow=local has no clang counterpart (clang's -Wshadow takes fields and namespace
# variables too): the GCC trees check for shadowed locals.
target_compile_options(rigsmith_warnings INTERFACE
  -Wall -Wextra
  $<$<OR:$<COMPILE_LANG_AND_ID:C,GNU>,$<COMPILE_LANG_AND_ID:CXX,GNU>>:-Wshadow=local>
  -Wformat -Wformat-security -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  $<$<BOOL:${RIGSMITH_WERROR}>:-Werror>)

# rigsmith_check_warnings(<dir>): a configure error for any compiled target under <dir> that
# does not link rigsmith_warnings, so a new target cannot build outside the setting.
function(rigsmith_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT "rigsmith_warnings" IN_LIST links)
        message(FATAL_ERROR "${target} does not link rigsmith_warnings (cmake/RigsmithWarnings.cmake).")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    rigsmith_check_warnings(${subdir})
  endforeach()
endfunction()
