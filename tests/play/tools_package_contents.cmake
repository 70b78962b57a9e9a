# The tools archive holds exactly the two programs (and the workbench's page,
# when it is built) with the symbols of the
# shipped DLL beside them, the example scenario, how to run them and the
# example game folder (the shipped, stripped DLL, the shipped Orlendi.ini and
# the example's OrlendiCustom.ini in its plugin folder); and with nothing else,
# orlendi-play plays the example in it and names why each change came. Then a
# player's report, from a folder holding only the unpacked mod package (the
# game folder) and the unpacked tools archive: the README's command prints
# the causes and the real toggle key, each fade in one line; and symbols of
# another build are refused in one line at the top, with nothing printed that
# would need them.
#   cmake -DZIP=... -DEXPECTED="a;b" -DDLL=... -DSYMBOLS=... -DRELEASE_ZIP=... -DINI=... -DCUSTOM=...
#         -DWORK=... -DWINE=... -DWINEPREFIX=... [-DPAGE=...] -P tools_package_contents.cmake
foreach(variable ZIP EXPECTED DLL SYMBOLS RELEASE_ZIP INI CUSTOM WORK WINE WINEPREFIX)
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
foreach(pair "example/Data/Kelvar/Plugins/Orlendi.dll|${DLL}" "example/Data/Kelvar/Plugins/Orlendi.ini|${INI}"
             "example/Data/Kelvar/Plugins/OrlendiCustom.ini|${CUSTOM}" "Orlendi.dll.debug|${SYMBOLS}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 source)
  file(SHA256 "${WORK}/${file}" packed)
  file(SHA256 "${source}" original)
  if(NOT packed STREQUAL original)
    message(FATAL_ERROR "tools_package_contents: ${file} differs from ${source}")
  endif()
endforeach()

# As a player with only the archive runs it: in its folder, the scenario beside it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" orlendi-play.exe example.scenario
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE played OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT played EQUAL 0 OR NOT out MATCHES "Orlendi play: example.scenario, 0.000s to 89.000s, Orlendi.dll 6.2.0.0, build [^\n]*\nGame folder: [^\n]*\\\\example ")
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

# A player's report: the game folder is the unpacked mod package, the tools
# lie beside it, the scenario starts from the example.
set(report "${WORK}/report")
file(REMOVE_RECURSE "${report}")
file(MAKE_DIRECTORY "${report}/Tavorin" "${report}/Orlendi-tools")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${RELEASE_ZIP}" WORKING_DIRECTORY "${report}/Tavorin"
                RESULT_VARIABLE unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${report}/Orlendi-tools"
                RESULT_VARIABLE unpackedTools)
if(NOT unpacked EQUAL 0 OR NOT unpackedTools EQUAL 0)
  message(FATAL_ERROR "tools_package_contents: cannot unpack the packages into ${report}")
endif()
file(COPY_FILE "${report}/Orlendi-tools/example.scenario" "${report}/Orlendi-tools/what-happened.scenario")
function(report_play out_variable)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                          "${WINE}" orlendi-play.exe --game "Z:${report}/Tavorin" --svg chart.svg what-happened.scenario
                  WORKING_DIRECTORY "${report}/Orlendi-tools" RESULT_VARIABLE played OUTPUT_VARIABLE timeline
                  ERROR_VARIABLE err)
  if(NOT played EQUAL 0 OR NOT EXISTS "${report}/Orlendi-tools/chart.svg")
    message(FATAL_ERROR "tools_package_contents: the report's play gave ${played}\n${err}\n${timeline}")
  endif()
  set(${out_variable} "${timeline}" PARENT_SCOPE)
endfunction()
report_play(timeline)
if(timeline MATCHES "Causes not shown" OR NOT timeline MATCHES "\n +11\\.072s  shown \\(1\\) +combat  \\[fade 0 to 1, arrived"
   OR NOT timeline MATCHES "lingers \\(1\\)  no rule  \\(lingers 1 s after combat ended\\)"
   OR NOT timeline MATCHES "UIMenuGeneralOK  \\(toggle key 0x24 held")
  message(FATAL_ERROR "tools_package_contents: the report's timeline lacks the causes or the toggle key:\n${timeline}")
endif()
# Every fade is one line: the example's elements make some 200 lines, their
# fades' steps one by one some 900.
function(expect_fades_joined text what)
  string(REGEX REPLACE ".*\nHUD elements[^\n]*\n(.*)\nScenario events\n.*" "\\1" lanes "${text}")
  string(REGEX MATCHALL "\n" lines "${lanes}")
  list(LENGTH lines count)
  if(count GREATER 300)
    message(FATAL_ERROR "tools_package_contents: ${what} lists the steps of the fades (${count} lines):\n${text}")
  endif()
endfunction()
expect_fades_joined("${timeline}" "the report's timeline")

# The symbols of another build beside the tools: refused, said at the top in one line.
file(APPEND "${report}/Orlendi-tools/Orlendi.dll.debug" "another build")
report_play(refused)
string(REGEX MATCH "^[^\n]*\n[^\n]*\n" top "${refused}")
if(NOT top MATCHES "\nCauses not shown: [^\n]*Orlendi\\.dll\\.debug is of another build \\(its checksum is [0-9a-f]+, the DLL's debug link asks for [0-9a-f]+\\): put [^\n]* beside orlendi-play\\.exe\\.\n$")
  message(FATAL_ERROR "tools_package_contents: symbols of another build were not refused at the top:\n${refused}")
endif()
if(refused MATCHES "\\(combat|toggle key|no rule|lingers|UIMenuGeneralOK  \\(")
  message(FATAL_ERROR "tools_package_contents: without the records, a cause or a key is printed as if known:\n${refused}")
endif()
expect_fades_joined("${refused}" "the timeline without the records")
message(STATUS "tools_package_contents: ${ZIP} holds ${expected}; the example plays from it alone; a report "
               "from the two packages names the causes, and symbols of another build are refused")
