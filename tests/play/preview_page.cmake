# Plays the example with orlendi-play and keeps what a player gets from it: the
# text timeline (its standard output) and the preview page, for the browser
# test to compare.
#   cmake -DTOOL=... -DSCENARIO=... -DOUT=... -DWINE=... -DWINEPREFIX=... -P preview_page.cmake
foreach(variable TOOL SCENARIO OUT WINE WINEPREFIX)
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
message(STATUS "preview_page: ${OUT}/example-preview.html and its timeline")
