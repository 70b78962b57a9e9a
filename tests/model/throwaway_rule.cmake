# A new rule is a row of the settings table, its field, its place among the
# rules with its words and its judging line: nothing in tools/. This builds a
# copy of the sources with a throwaway rule added that way (shown while
# sneaking in combat), then asks the copy's orlendi-check and orlendi-play
# about it: the check must know the key, the player must name the rule; and,
# with the workbench built, the page's check and player the same.
#   cmake -DSOURCE=... -DWORK=... -DWINE=... -DWINEPREFIX=... [-DWORKBENCH_TARGET=orlendi_workbench
#         -DNODE=...] -P throwaway_rule.cmake
foreach(variable SOURCE WORK WINE WINEPREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "throwaway_rule: ${variable} is not set")
  endif()
endforeach()

# The files as they stand in the work tree, new ones not yet committed too.
execute_process(COMMAND git -C "${SOURCE}" ls-files --cached --others --exclude-standard OUTPUT_VARIABLE files
                RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: ${SOURCE} is no git checkout")
endif()
string(REPLACE "\n" ";" files "${files}")
set(tree "${WORK}/source")
file(REMOVE_RECURSE "${tree}")
foreach(file IN LISTS files)
  if(file)
    get_filename_component(folder "${tree}/${file}" DIRECTORY)
    file(COPY "${SOURCE}/${file}" DESTINATION "${folder}")
  endif()
endforeach()

# Each addition lands after a line the sources have; a missing anchor fails
# here, naming it, instead of building something else.
function(add_after file anchor addition)
  file(READ "${tree}/${file}" text)
  string(FIND "${text}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "throwaway_rule: ${file} has no line \"${anchor}\"")
  endif()
  string(REPLACE "${anchor}" "${anchor}\n${addition}" text "${text}")
  file(WRITE "${tree}/${file}" "${text}")
endfunction()
function(replace file old new)
  file(READ "${tree}/${file}" text)
  string(FIND "${text}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "throwaway_rule: ${file} has no \"${old}\"")
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  file(WRITE "${tree}/${file}" "${text}")
endfunction()

# The field, the key, the rule with its words and its judging line.
add_after(src/config/element_settings.h "  bool bShowIfHUDWatchShowsEnvironmentEffect = false;"
          "  bool bShowWhileSneakingInCombat = false;")
add_after(src/config/settings_table.cpp "                \"1: shown while the HUD watch shows an environment effect.\"),"
          "    ElementFlag(\"bShowWhileSneakingInCombat\", &E::bShowWhileSneakingInCombat, \"1: shown while sneaking in combat.\"),")
add_after(src/visibility/rules.h "  ConditionList," "  SneakingInCombat,")
add_after(src/visibility/rules.h "       \"condition list holds\", \"condition list no longer holds\"},"
          "      {Rule::SneakingInCombat, &E::bShowWhileSneakingInCombat, [](const RuleInputs& in) { return in.s.On(V::Sneaking) && in.s.On(V::InCombat); }, \"sneaking in combat\", \"no longer sneaking in combat\"},")

set(build "${tree}/build/mingw")
execute_process(COMMAND ${CMAKE_COMMAND} --preset mingw WORKING_DIRECTORY "${tree}" RESULT_VARIABLE configured
                OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: the copy does not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" --target orlendi-check orlendi-play ${WORKBENCH_TARGET}
                RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: the copy with the rule does not build\n${out}\n${err}")
endif()

# A game folder with the copy's DLL and the key in Orlendi.ini.
set(game "${WORK}/game")
file(REMOVE_RECURSE "${game}")
file(MAKE_DIRECTORY "${game}/Data/Kelvar/Plugins")
file(COPY "${build}/src/plugin/Orlendi.dll" DESTINATION "${game}/Data/Kelvar/Plugins")
file(WRITE "${game}/Data/Kelvar/Plugins/Orlendi.ini" "[TopCenterGroup]\nbShowWhileSneakingInCombat=1\n")
file(WRITE "${WORK}/sneak.scenario"
     "load\nat 11s combat on\nat 11s sneaking on\nat 13s sneaking off\nwait 1s\n")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/check/orlendi-check.exe" "Z:${game}"
                OUTPUT_VARIABLE check ERROR_VARIABLE checkErr)
if(check MATCHES "reads no key" OR NOT check MATCHES "bShowWhileSneakingInCombat[^\n]*= 1")
  message(FATAL_ERROR "throwaway_rule: orlendi-check does not know the new key:\n${check}${checkErr}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/play/orlendi-play.exe" --game "Z:${game}" "Z:${WORK}/sneak.scenario"
                OUTPUT_VARIABLE play ERROR_VARIABLE playErr)
if(NOT play MATCHES "shown \\(1\\) +sneaking in combat\n"
   OR NOT play MATCHES "\\(no longer sneaking in combat\\)")
  message(FATAL_ERROR "throwaway_rule: orlendi-play does not name the new rule:\n${play}${playErr}")
endif()

# The workbench's page, built from the copy: its check knows the key, its
# player names the rule.
if(WORKBENCH_TARGET)
  set(page "${build}/workbench/tools/workbench")
  execute_process(COMMAND "${NODE}" "${SOURCE}/tests/model/workbench_check.js" "${page}"
                          "${game}/Data/Kelvar/Plugins/Orlendi.ini"
                  OUTPUT_VARIABLE pageCheck ERROR_VARIABLE pageCheckErr)
  if(NOT pageCheck MATCHES "\"key\": \"bShowWhileSneakingInCombat\", \"value\": \"1 \\(on\\)\""
     OR pageCheck MATCHES "unknown-key")
    message(FATAL_ERROR "throwaway_rule: the workbench's check does not know the new key:\n${pageCheck}${pageCheckErr}")
  endif()
  execute_process(COMMAND "${NODE}" "${page}/play.js" --ini "${game}/Data/Kelvar/Plugins/Orlendi.ini"
                          "${WORK}/sneak.scenario"
                  OUTPUT_VARIABLE pagePlay ERROR_VARIABLE pagePlayErr)
  if(NOT pagePlay MATCHES "shown \\(1\\) +sneaking in combat\n"
     OR NOT pagePlay MATCHES "\\(no longer sneaking in combat\\)")
    message(FATAL_ERROR "throwaway_rule: the workbench does not name the new rule:\n${pagePlay}${pagePlayErr}")
  endif()
endif()
message(STATUS "throwaway_rule: the check, the player and the workbench know a rule added in four files of src/")
