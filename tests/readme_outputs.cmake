# The README's figures and example outputs against what the built tools print
# (scripts/readme_outputs.py compares them; with -DWRITE=ON, as
# scripts/readme.sh runs it, they are written anew): the check of the
# README's example OrlendiCustom.ini beside the shipped Orlendi.ini and the
# shipped DLL, the example played as scripts/play.sh plays it, the DLL's sizes.
#   cmake -DPLAY=... -DCHECK=... -DEXAMPLE=... -DINI=... -DSTRIPPED=... -DBUILT=... -DREADME=...
#         -DTOOLS_README=... -DSCRIPT=... -DPYTHON=... -DWORK=... -DWINE=... -DWINEPREFIX=... [-DWRITE=ON]
#         -P readme_outputs.cmake
foreach(variable PLAY CHECK EXAMPLE INI STRIPPED BUILT README TOOLS_README SCRIPT PYTHON WORK WINE WINEPREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "readme_outputs: ${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
set(check_plugins "${WORK}/check/Data/Kelvar/Plugins")
file(MAKE_DIRECTORY "${check_plugins}" "${WORK}/play/build/mingw")
file(COPY_FILE "${INI}" "${check_plugins}/Orlendi.ini")
file(COPY_FILE "${STRIPPED}" "${check_plugins}/Orlendi.dll")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" --check-ini "${check_plugins}/OrlendiCustom.ini" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "readme_outputs: cannot write the check example's OrlendiCustom.ini")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${CHECK}" "Z:${WORK}/check"
                OUTPUT_FILE "${WORK}/check.txt" ERROR_VARIABLE err)
# As scripts/play.sh plays the example: in build/mingw/example, the scenario named from above it.
file(COPY "${EXAMPLE}/" DESTINATION "${WORK}/play/build/mingw/example")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${PLAY}" --game "Z:${WORK}/play/build/mingw/example"
                        build/mingw/example/example.scenario
                WORKING_DIRECTORY "${WORK}/play" RESULT_VARIABLE played OUTPUT_FILE "${WORK}/timeline.txt"
                ERROR_VARIABLE err)
if(NOT played EQUAL 0)
  message(FATAL_ERROR "readme_outputs: the example's play gave ${played}\n${err}")
endif()
set(write "")
if(WRITE)
  set(write --write)
endif()
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" --readme "${README}" --tools-readme "${TOOLS_README}"
                        --check "${WORK}/check.txt" --timeline "${WORK}/timeline.txt"
                        --stripped-dll "${STRIPPED}" --built-dll "${BUILT}" ${write}
                RESULT_VARIABLE compared OUTPUT_VARIABLE said)
message(STATUS "${said}")
if(NOT compared EQUAL 0)
  message(FATAL_ERROR "readme_outputs: the README's figures and outputs are not what the tools print")
endif()
