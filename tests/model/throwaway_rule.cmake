# A new rule that reads a new value of the game takes the files the README's
# "A new rule" names and no others: nothing in tools/, no other test's list.
# This builds a copy of the sources with a throwaway rule added that way (shown
# while swimming, read from a game flag of its own), runs the tests that go
# over the tables on the copy, then asks the copy's orlendi-check and
# orlendi-play about it: the check must know the key, the player must name the
# rule from a scenario that sets the flag; and, with the workbench built, the
# page must have a switch for the flag, its check must know the key and its
# player name the rule.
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

# Each addition lands after a line the sources have (after every one, where a
# file has it more than once); a missing anchor fails here, naming it, instead
# of building something else. Every file changed is noted.
set(changed "")
function(add_after file anchor addition)
  file(READ "${tree}/${file}" text)
  string(FIND "${text}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "throwaway_rule: ${file} has no line \"${anchor}\"")
  endif()
  string(REPLACE "${anchor}" "${anchor}\n${addition}" text "${text}")
  file(WRITE "${tree}/${file}" "${text}")
  set(noted ${changed})
  list(APPEND noted "${file}")
  list(REMOVE_DUPLICATES noted)
  set(changed ${noted} PARENT_SCOPE)
endfunction()

# The value of the game, its key, its field, the rule with its judging line
# and its words, its documentation and its test.
add_after(src/host/game_values.h "  InWorld," "  Swimming,")
add_after(src/host/game_values.h "    {GameValue::InWorld, GameRead::ByHand, \"\", 0, 0, ValueKind::Flag, \"world\", \"not in the world\", 1.0f},"
          "    {GameValue::Swimming, GameRead::PlayerFlag, \"IsSwimming\", 0x1877000, 0, ValueKind::Flag, \"swimming\"},")
add_after(src/config/element_settings.h "  bool bShowIfHUDWatchShowsEnvironmentEffect = false;"
          "  bool bShowWhileSwimming = false;")
add_after(src/config/settings_table.cpp "                \"1: shown while the HUD watch shows an environment effect.\"),"
          "    ElementFlag(\"bShowWhileSwimming\", &E::bShowWhileSwimming, \"1: shown while swimming.\"),")
add_after(src/visibility/rules.h "  ConditionList," "  Swimming,")
add_after(src/visibility/rules.h "       \"condition list holds\", \"condition list no longer holds\"},"
          "      {Rule::Swimming, &E::bShowWhileSwimming, [](const RuleInputs& in) { return in.s.On(V::Swimming); }, \"swimming\", \"swimming ended\"},")
add_after(dist/Orlendi.ini ";                                environment effect."
          ";   bShowWhileSwimming           1: shown while swimming.")
foreach(value 0 1)
  add_after(dist/Orlendi.ini "bShowIfHUDWatchShowsEnvironmentEffect=${value}" "bShowWhileSwimming=0")
endforeach()
add_after(tests/visibility/rules_test.cpp "    ::testing::Values(JudgeCase{\"Quiet\", nullptr, nullptr, {}},"
          "                      JudgeCase{\"Swimming\", TopFlag(&ElementSettings::bShowWhileSwimming), [](RuleSnapshot& g) { g.Set(V::Swimming, 1); }, {{Top, Bit(Rule::Swimming)}}},")

# What the README says a new rule takes is what was changed here.
file(READ "${SOURCE}/README.md" readme)
string(FIND "${readme}" "**A new rule** takes" start)
string(SUBSTRING "${readme}" ${start} -1 readme)
string(FIND "${readme}" "\n\n" stop)
string(SUBSTRING "${readme}" 0 ${stop} paragraph)
string(REGEX MATCHALL "`(src|dist|tests|tools)/[^`]+\\.[a-z]+`" named "${paragraph}")
string(REPLACE "`" "" named "${named}")
list(SORT named)
set(sorted ${changed})
list(SORT sorted)
if(NOT named STREQUAL sorted)
  message(FATAL_ERROR "throwaway_rule: the README's \"A new rule\" names ${named}; the rule changed ${sorted}")
endif()
list(FILTER sorted INCLUDE REGEX "^tools/")
if(sorted)
  message(FATAL_ERROR "throwaway_rule: a new rule should take nothing in tools/: ${sorted}")
endif()

set(build "${tree}/build/mingw")
execute_process(COMMAND ${CMAKE_COMMAND} --preset mingw WORKING_DIRECTORY "${tree}" RESULT_VARIABLE configured
                OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: the copy does not configure")
endif()
# The copy's programs run in this build's Wine prefix, whose server runs: its
# tests are listed while they build, and run below.
file(CREATE_LINK "${WINEPREFIX}" "${build}/wineprefix" SYMBOLIC)
# The tools, and the tests that keep lists of keys, values, calls or commands.
set(listTests config_tests check_test evaluation_test rules_test play_scenario_tests)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" --target orlendi-check orlendi-play ${listTests}
                        ${WORKBENCH_TARGET}
                RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: the copy with the rule does not build\n${out}\n${err}")
endif()

# The README's table of every key, printed again as a player is told to.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/check/orlendi-check.exe" --keys
                OUTPUT_VARIABLE keys RESULT_VARIABLE printed)
string(REPLACE "\r\n" "\n" keys "${keys}")
file(READ "${tree}/README.md" copyReadme)
string(REGEX REPLACE "(<!-- begin: orlendi-check --keys[^\n]*\n).*(<!-- end: orlendi-check --keys -->)"
                     "\\1${keys}\\2" copyReadme "${copyReadme}")
file(WRITE "${tree}/README.md" "${copyReadme}")

execute_process(COMMAND ctest --test-dir "${build}" -j 8 --timeout 120 --no-tests=error -R
                        "^(ShippedIniAgainstTheTable|ShippedIni|SettingsTable|SettingsLoadOrder|ElementSettings|ShippedDefaults|KeyReference|EvaluationTest\\.QueriesTheGameWithTheTablesArguments|Rules/|Scenario/BadLines|Scenario/GoodLines)"
                RESULT_VARIABLE tested OUTPUT_VARIABLE testOut ERROR_VARIABLE testErr)
if(NOT tested EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: the copy's tests fail with the rule:\n${testOut}\n${testErr}")
endif()
string(REGEX MATCH "tests passed, 0 tests failed out of [0-9]+" ran "${testOut}")
message(STATUS "throwaway_rule: the copy's tests over the tables: ${ran}")

# A game folder with the copy's DLL and the key in Orlendi.ini.
set(game "${WORK}/game")
file(REMOVE_RECURSE "${game}")
file(MAKE_DIRECTORY "${game}/Data/Kelvar/Plugins")
file(COPY "${build}/src/plugin/Orlendi.dll" DESTINATION "${game}/Data/Kelvar/Plugins")
file(WRITE "${game}/Data/Kelvar/Plugins/Orlendi.ini" "[TopCenterGroup]\nbShowWhileSwimming=1\n")
file(WRITE "${WORK}/swim.scenario" "load\nat 11s swimming on\nat 13s swimming off\nwait 1s\n")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/check/orlendi-check.exe" "Z:${game}"
                OUTPUT_VARIABLE check ERROR_VARIABLE checkErr)
if(check MATCHES "reads no key" OR NOT check MATCHES "bShowWhileSwimming[^\n]*= 1")
  message(FATAL_ERROR "throwaway_rule: orlendi-check does not know the new key:\n${check}${checkErr}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/play/orlendi-play.exe" --game "Z:${game}" "Z:${WORK}/swim.scenario"
                OUTPUT_VARIABLE play ERROR_VARIABLE playErr)
if(NOT play MATCHES "shown \\(1\\) +swimming\n" OR NOT play MATCHES "\\(swimming ended\\)"
   OR NOT play MATCHES "swimming on")
  message(FATAL_ERROR "throwaway_rule: orlendi-play does not name the new rule:\n${play}${playErr}")
endif()

# The workbench's page, built from the copy: a switch for the new flag, its
# check knows the key, its player names the rule.
if(WORKBENCH_TARGET)
  set(page "${build}/workbench/tools/workbench")
  execute_process(COMMAND "${NODE}" "${SOURCE}/tests/model/workbench_check.js" "${page}"
                          "${game}/Data/Kelvar/Plugins/Orlendi.ini"
                  OUTPUT_VARIABLE pageCheck ERROR_VARIABLE pageCheckErr)
  if(NOT pageCheck MATCHES "\"values\":\\[[^]]*\\{\"word\":\"swimming\",\"kind\":\"flag\"")
    message(FATAL_ERROR "throwaway_rule: the workbench has no switch for the new flag:\n${pageCheck}${pageCheckErr}")
  endif()
  if(NOT pageCheck MATCHES "\"key\": \"bShowWhileSwimming\", \"value\": \"1 \\(on\\)\""
     OR pageCheck MATCHES "unknown-key")
    message(FATAL_ERROR "throwaway_rule: the workbench's check does not know the new key:\n${pageCheck}${pageCheckErr}")
  endif()
  execute_process(COMMAND "${NODE}" "${page}/play.js" --ini "${game}/Data/Kelvar/Plugins/Orlendi.ini"
                          "${WORK}/swim.scenario"
                  OUTPUT_VARIABLE pagePlay ERROR_VARIABLE pagePlayErr)
  if(NOT pagePlay MATCHES "shown \\(1\\) +swimming\n" OR NOT pagePlay MATCHES "\\(swimming ended\\)")
    message(FATAL_ERROR "throwaway_rule: the workbench does not name the new rule:\n${pagePlay}${pagePlayErr}")
  endif()
endif()
list(LENGTH changed count)
message(STATUS "throwaway_rule: the check, the player and the workbench know a rule of a new game flag added in "
               "${count} files")
