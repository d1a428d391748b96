# The image readers' tests: the test plug-ins, built as loadable modules, and the real
# textures of the Debian package assimp-testmodels, found at configure time.
set(zg_test_plugin_dir ${CMAKE_BINARY_DIR}/tests/graphics/plugins)
set(zg_test_plugins "")
foreach(variant complete noclose init0)
  set(target zg_test_plugin_${variant})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugins/ZgTestImageReaderPlugin.c)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/graphics)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS} rigsmith_warnings)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${variant}
                        LIBRARY_OUTPUT_DIRECTORY ${zg_test_plugin_dir})
  list(APPEND zg_test_plugins ${target})
endforeach()
target_compile_definitions(zg_test_plugin_noclose PRIVATE ZG_TEST_NO_CLOSE)
target_compile_definitions(zg_test_plugin_init0 PRIVATE ZG_TEST_INIT_FAILS)

execute_process(COMMAND dpkg -L assimp-testmodels OUTPUT_VARIABLE zg_test_model_files
                ERROR_QUIET RESULT_VARIABLE zg_dpkg_status)
string(REGEX MATCH "[^\n]*/OBJ/SpiderTex\\.jpg" zg_spider_tex "${zg_test_model_files}")
string(REGEX MATCH "[^\n]*/SMD/holygrail\\.tga" zg_holygrail_tga "${zg_test_model_files}")

foreach(test graphics_ZgImagePixelsTest graphics_ZgImageReaderPluginTest)
  if(TARGET ${test})
    add_dependencies(${test} ${zg_test_plugins})
    target_compile_definitions(${test} PRIVATE
      ZG_TEST_PLUGIN_DIR="${zg_test_plugin_dir}"
      ZG_TEST_MODEL_SPIDER_TEX="${zg_spider_tex}"
      ZG_TEST_MODEL_HOLYGRAIL_TGA="${zg_holygrail_tga}")
  endif()
endforeach()
