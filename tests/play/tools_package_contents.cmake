# The tools archive holds exactly the two programs (and the workbench's page,
# when it is built), the example scenario, how to run them and the example game folder (the shipped, stripped DLL with its
# symbols, the shipped Orlendi.ini and the example's OrlendiCustom.ini in its
# plugin folder); and with nothing else, orlendi-play plays the example in it
# and names why each change came.
#   cmake -DZIP=... -DEXPECTED="a;b" -DDLL=... -DINI=... -DCUSTOM=... -DWORK=...
#         -DWINE=... -DWINEPREFIX=... [-DPAGE=...] -P tools_package_contents.cmake
foreach(variable ZIP EXPECTED DLL INI CUSTOM WORK WINE WINEPREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "tools_package_contents: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "tools_package_contents: no archive at ${ZIP}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${ZIP}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "tools_package_contents: cannot list ${ZIP}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")  # the folders themselves
list(SORT entries)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "tools_package_contents: the archive holds\n  ${entries}\nexpected exactly\n  ${expected}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "tools_package_contents: cannot unpack ${ZIP}")
endif()
# The workbench's page, when built, is the one the build made.
if(PAGE)
  file(SHA256 "${WORK}/orlendi-workbench.html" packed)
  file(SHA256 "${PAGE}" original)
  if(NOT packed STREQUAL original)
    message(FATAL_ERROR "tools_package_contents: orlendi-workbench.html differs from ${PAGE}")
  endif()
endif()
foreach(pair "Orlendi.dll|${DLL}" "Orlendi.ini|${INI}" "OrlendiCustom.ini|${CUSTOM}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 source)
  file(SHA256 "${WORK}/example/Data/Kelvar/Plugins/${file}" packed)
  file(SHA256 "${source}" original)
  if(NOT packed STREQUAL original)
    message(FATAL_ERROR "tools_package_contents: example/Data/Kelvar/Plugins/${file} differs from ${source}")
  endif()
endforeach()

# As a player with only the archive runs it: in its folder, the scenario beside it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" orlendi-play.exe example.scenario
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE played OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT played EQUAL 0 OR NOT out MATCHES "Orlendi play: example.scenario, 0.000s to 89.000s\nGame folder: [^\n]*\\\\example ")
  message(FATAL_ERROR "tools_package_contents: orlendi-play.exe example.scenario in the unpacked archive "
                      "gave ${played}\n${err}\n${out}")
endif()
if(NOT out MATCHES "UIMenuGeneralOK")
  message(FATAL_ERROR "tools_package_contents: the example played without its toggle sound:\n${out}")
endif()
# The symbols beside the stripped DLL let it name why each change came.
if(out MATCHES "records could not be read" OR NOT out MATCHES "shown \\(1\\) +combat  \\[fade"
   OR NOT out MATCHES "peek key 0x2E held: all shown")
  message(FATAL_ERROR "tools_package_contents: the example played without the plugin's causes:\n${out}")
endif()
message(STATUS "tools_package_contents: ${ZIP} holds ${expected}; the example plays from it alone")
