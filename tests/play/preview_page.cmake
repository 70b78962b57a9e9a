# Plays the example with orlendi-play and keeps what a player gets from it: the
# text timeline (its standard output) and the preview page, for the browser
# test to compare. Then plays it again from a folder whose name holds letters
# beyond ASCII, with such a scenario's name too, for the browser to read the
# chart as XML and show the names on the page as they are.
#   cmake -DTOOL=... -DSCENARIO=... -DEXAMPLE=... -DOUT=... -DWINE=... -DWINEPREFIX=... -P preview_page.cmake
foreach(variable TOOL SCENARIO SCENARIO_FILE EXAMPLE OUT WINE WINEPREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "preview_page: ${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${TOOL}" --html example-preview.html "${SCENARIO}"
                WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE played OUTPUT_FILE "${OUT}/example-timeline.txt"
                ERROR_VARIABLE err)
if(NOT played EQUAL 0 OR NOT EXISTS "${OUT}/example-preview.html")
  message(FATAL_ERROR "preview_page: orlendi-play gave ${played}\n${err}")
endif()
file(READ "${OUT}/example-timeline.txt" timeline)
if(NOT timeline MATCHES "Preview page written to example-preview.html\n$")
  message(FATAL_ERROR "preview_page: orlendi-play did not say it wrote the page:\n${timeline}")
endif()

# Wine names a Unix file by the locale's character set: UTF-8, as the folder is made.
set(named "${OUT}/Zoë José 日本")
file(MAKE_DIRECTORY "${named}")
file(COPY "${EXAMPLE}/" DESTINATION "${named}/Tavorin")
file(COPY_FILE "${SCENARIO_FILE}" "${named}/José's fight.scenario")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all LC_ALL=C.UTF-8
                        "${WINE}" "${TOOL}" --game Tavorin --svg chart.svg --html page.html "José's fight.scenario"
                WORKING_DIRECTORY "${named}" RESULT_VARIABLE played OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT played EQUAL 0 OR NOT EXISTS "${named}/page.html" OR NOT EXISTS "${named}/chart.svg")
  message(FATAL_ERROR "preview_page: orlendi-play in ${named} gave ${played}\n${err}\n${out}")
endif()
message(STATUS "preview_page: ${OUT}/example-preview.html and its timeline; the same from ${named}")
