# The image readers' tests: the test plug-ins, built as loadable modules, and two real
# textures of the test models (RIGSMITH_TEST_MODELS_DIR, tests/CMakeLists.txt).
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

set(zg_spider_tex "")
set(zg_holygrail_tga "")
if(RIGSMITH_TEST_MODELS_DIR)
  set(zg_spider_tex ${RIGSMITH_TEST_MODELS_DIR}/OBJ/SpiderTex.jpg)
  set(zg_holygrail_tga ${RIGSMITH_TEST_MODELS_DIR}/SMD/holygrail.tga)
endif()

foreach(test graphics_ZgImagePixelsTest graphics_ZgImageReaderPluginTest graphics_PendingStatusTest)
  if(TARGET ${test})
    add_dependencies(${test} ${zg_test_plugins})
    target_compile_definitions(${test} PRIVATE
      ZG_TEST_PLUGIN_DIR="${zg_test_plugin_dir}"
      ZG_TEST_MODEL_SPIDER_TEX="${zg_spider_tex}"
      ZG_TEST_MODEL_HOLYGRAIL_TGA="${zg_holygrail_tga}")
  endif()
endforeach()
