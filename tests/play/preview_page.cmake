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

# A long play, as a player's report may be: half an hour, thousands of events,
# a report box, and a moment when many rules hold one element; for the layout
# at a laptop's size and the marks of a crowded track.
set(long "${OUT}/long")
file(MAKE_DIRECTORY "${long}")
file(COPY "${EXAMPLE}/" DESTINATION "${long}/Tavorin")
file(WRITE "${long}/Tavorin/Data/Kelvar/Plugins/OrlendiCustom.ini"
     "[Global]\niHUDPeekKey=0x2E\n[BottomLeftGroup]\nbShowWhileSneaking=1\nbShowIfJumping=1\n"
     "bShowWhenHostilesAreNearby=1\nbShowIfOverencumbered=1\nbShowInActivateMode=1\nbShowWhileWeaponDrawn=1\n")
# Each line with its time in milliseconds first, so that a sort puts them in order.
set(lines)
foreach(step RANGE 0 2899)
  math(EXPR ms "12000 + ${step} * 600")
  math(EXPR odd "${step} % 2")
  if(odd)
    list(APPEND lines "${ms}|combat off")
  else()
    list(APPEND lines "${ms}|combat on")
  endif()
endforeach()
foreach(what "weapon drawn|weapon sheathed" "sneaking on|sneaking off" "jumping on|jumping off"
             "hostiles on|hostiles off" "overencumbered on|overencumbered off" "damage on|damage off"
             "health 10|health 100" "oxygen 5|oxygen 100")
  string(REPLACE "|" ";" what "${what}")
  list(GET what 0 on)
  list(GET what 1 off)
  list(APPEND lines "900100|${on}" "910100|${off}")
endforeach()
list(APPEND lines "1000100|key press 0x24" "1005100|key press 0x24 1.5s" "1799000|combat off")
list(SORT lines COMPARE NATURAL)
set(scenario "load\nform hudwatch missing\nmenu open PauseMenu\nat 1s save\nat 2s menu close PauseMenu\n")
foreach(line IN LISTS lines)
  string(REPLACE "|" "ms " line "${line}")
  string(APPEND scenario "at ${line}\n")
endforeach()
file(WRITE "${long}/long.scenario" "${scenario}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${TOOL}" --game Tavorin --html long-preview.html long.scenario
                WORKING_DIRECTORY "${long}" RESULT_VARIABLE played OUTPUT_FILE "${long}/long-timeline.txt"
                ERROR_VARIABLE err)
if(NOT played EQUAL 0 OR NOT EXISTS "${long}/long-preview.html")
  message(FATAL_ERROR "preview_page: the long play gave ${played}\n${err}")
endif()
