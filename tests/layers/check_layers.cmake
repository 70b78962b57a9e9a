# Checks that every folder of the plugin's code includes only the folders
# below it. Run: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
# Fails with one line per forbidden include: file, line, include and the rule.

cmake_minimum_required(VERSION 3.25)

# Each folder and the folders it may include, lowest layer first.
set(layers host state report patching config hud visibility hooks plugin)
set(allowed_host host)
set(allowed_state host state)
set(allowed_report host report)
set(allowed_patching host patching)
set(allowed_config host state config)
set(allowed_hud host state report patching config hud)
set(allowed_visibility host state report patching config hud visibility)
set(allowed_hooks host state report patching config hud visibility hooks)
set(allowed_plugin ${layers})

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the src folder>")
endif()

set(problems "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.S)
foreach(file IN LISTS files)
  string(REGEX MATCH "^([^/]+)/" folder_match "${file}")
  set(folder "${CMAKE_MATCH_1}")
  if(NOT folder OR NOT folder IN_LIST layers)
    string(APPEND problems "src/${file}: lies in no layer folder; the folders are: ${layers}\n")
    continue()
  endif()
  string(REPLACE ";" "/, " rule "${allowed_${folder}}")
  file(STRINGS ${SOURCE_DIR}/${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^([^/]+)/" included_match "${included}")
    set(included_folder "${CMAKE_MATCH_1}")
    if(NOT included_folder OR NOT included_folder IN_LIST allowed_${folder})
      string(APPEND problems
             "src/${file}:${number}: includes \"${included}\": ${folder}/ may include only ${rule}/\n")
    endif()
  endforeach()
endforeach()

if(problems)
  # Printed as it stands (FATAL_ERROR would rewrap the lines), then failed.
  message(NOTICE "${problems}")
  message(FATAL_ERROR "Includes across the layers: each folder of src/ includes only the folders below it.")
endif()
list(LENGTH files count)
message(STATUS "Layers hold: ${count} files include only the folders below them")
