# The fuzz targets: fuzz/<name>_fuzzer.cpp each, with the libraries it links.
# Included by fuzz/CMakeLists.txt (libFuzzer builds) and tests/CMakeLists.txt (replays).
set(RIGSMITH_FUZZ_TARGETS tagged_block token_reader timecode expr fcurve_file character_map)
list(APPEND RIGSMITH_FUZZ_TARGETS mapping_file)
set(RIGSMITH_FUZZ_LIBS_mapping_file rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)

set(RIGSMITH_FUZZ_LIBS_tagged_block rigsmith_toolkit rigsmith_math)
set(RIGSMITH_FUZZ_LIBS_token_reader rigsmith_toolkit rigsmith_math)
set(RIGSMITH_FUZZ_LIBS_timecode rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_expr rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_fcurve_file rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_character_map rigsmith_charactermap rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS reader_levels)
set(RIGSMITH_FUZZ_LIBS_reader_levels rigsmith_charactermap rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_tag_list rigsmith_motion rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_value_line rigsmith_motion rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS tag_list value_line)
list(APPEND RIGSMITH_FUZZ_TARGETS image_file)
set(RIGSMITH_FUZZ_LIBS_image_file rigsmith_graphics rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS wf_object wf_material_library)
set(RIGSMITH_FUZZ_LIBS_wf_object rigsmith_modelio rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_wf_material_library rigsmith_modelio rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS asf_sections)
set(RIGSMITH_FUZZ_LIBS_asf_sections rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math
    rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS texture_names)
set(RIGSMITH_FUZZ_LIBS_texture_names rigsmith_graphics rigsmith_math rigsmith_toolkit)
foreach(name sysvar_text sysvar_binary sysvar_prediction)
  list(APPEND RIGSMITH_FUZZ_TARGETS ${name})
  set(RIGSMITH_FUZZ_LIBS_${name} rigsmith_motion rigsmith_math rigsmith_toolkit)
endforeach()
list(APPEND RIGSMITH_FUZZ_TARGETS anim_data)
set(RIGSMITH_FUZZ_LIBS_anim_data rigsmith_assembly rigsmith_formats rigsmith_motion rigsmith_model
    rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS asf_file bvh_file htr_file)
set(RIGSMITH_FUZZ_LIBS_asf_file rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_bvh_file rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_htr_file rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS amc_samples)
set(RIGSMITH_FUZZ_LIBS_amc_samples rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)

# The differential targets: the in-place number scanning and fixed-notation text against the
# standard streams and printf, and the BVH, OBJ, HTR and AMC readers' and writers' two paths.
list(APPEND RIGSMITH_FUZZ_TARGETS stream_number fixed_text bvh_paths wf_object_paths htr_frame_lines amc_paths)
set(RIGSMITH_FUZZ_LIBS_stream_number rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_fixed_text rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_bvh_paths rigsmith_modelio rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_htr_frame_lines rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math
    rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_wf_object_paths rigsmith_modelio rigsmith_formats rigsmith_motion rigsmith_model
    rigsmith_math rigsmith_toolkit)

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
  target_link_libraries(${executable} PRIVATE ${RIGSMITH_FUZZ_LIBS_${name}} rigsmith_warnings)
  target_include_directories(${executable} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tests)
endfunction()
list(APPEND RIGSMITH_FUZZ_TARGETS skin_import)
set(RIGSMITH_FUZZ_LIBS_skin_import rigsmith_modelio rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math
    rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS scaling_file)
set(RIGSMITH_FUZZ_LIBS_scaling_file rigsmith_assembly rigsmith_modelio rigsmith_formats rigsmith_motion
    rigsmith_model rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS amc_file)
set(RIGSMITH_FUZZ_LIBS_amc_file rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS asf_model)
set(RIGSMITH_FUZZ_LIBS_asf_model rigsmith_assembly rigsmith_modelio rigsmith_formats rigsmith_motion rigsmith_model
    rigsmith_math rigsmith_toolkit)
list(APPEND RIGSMITH_FUZZ_TARGETS bvh_convert htr_convert)
foreach(name bvh_convert htr_convert)
  set(RIGSMITH_FUZZ_LIBS_${name} rigsmith_assembly rigsmith_modelio rigsmith_formats rigsmith_motion rigsmith_model
      rigsmith_math rigsmith_toolkit)
endforeach()
list(APPEND RIGSMITH_FUZZ_TARGETS graphic_model)
set(RIGSMITH_FUZZ_LIBS_graphic_model rigsmith_animgraphics rigsmith_assembly rigsmith_modelio rigsmith_formats
    rigsmith_motion rigsmith_model rigsmith_graphics rigsmith_math rigsmith_toolkit)
set(RIGSMITH_FUZZ_LIBS_amc_paths rigsmith_formats rigsmith_motion rigsmith_model rigsmith_math rigsmith_toolkit)
