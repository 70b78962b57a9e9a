# A new rule that reads a new value of the game takes the files the README's
# "A new rule" names and no others: nothing in tools/, no other test's list;
# a new element the files its "A new element" names. This builds a copy of the
# sources with a throwaway element (the quick slots) and a throwaway rule
# (shown while swimming, read from a game flag of its own) added that way,
# builds the copy whole and runs its tests (all but this one and the browsers':
# none may need a change beyond those files), then asks the copy's
# orlendi-check and orlendi-play about them: the check must know the key and
# the section, the player must name the rule, for the new element too, from a
# scenario that sets the flag; and, with the workbench built, the page must
# have a switch for the flag, its check must know the key and its player name
# the rule.
#   cmake -DSOURCE=... -DWORK=... -DWINE=... -DWINEPREFIX=... [-DPYTHON=...] [-DWORKBENCH_TARGET=orlendi_workbench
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
  replace_in("${file}" "${anchor}" "${anchor}\n${addition}" EVERY)
  set(changed ${changed} PARENT_SCOPE)
endfunction()
# A part of a file that stands there once (with EVERY, at least once), replaced.
function(replace_in file part replacement)
  file(READ "${tree}/${file}" text)
  string(FIND "${text}" "${part}" at)
  string(FIND "${text}" "${part}" last REVERSE)
  if(at EQUAL -1 OR (NOT at EQUAL last AND NOT ARGV3 STREQUAL "EVERY"))
    message(FATAL_ERROR "throwaway_rule: ${file} has not once \"${part}\"")
  endif()
  string(REPLACE "${part}" "${replacement}" text "${text}")
  write_back("${file}" "${text}")
  set(changed ${changed} PARENT_SCOPE)
endfunction()
# A file's new text, its lines ended as they were (file(READ) gives CRLF lines,
# those of the shipped Orlendi.ini, as LF ones); the file is noted as changed.
function(write_back file text)
  file(READ "${tree}/${file}" head LIMIT 4096 HEX)
  set(written "${text}")
  if(head MATCHES "0d0a")
    string(REPLACE "\n" "\r\n" written "${written}")
  endif()
  file(WRITE "${tree}/${file}" "${written}")
  list(APPEND changed "${file}")
  list(REMOVE_DUPLICATES changed)
  set(changed ${changed} PARENT_SCOPE)
endfunction()

# The element: its row, its place on the preview's screen, its section in the
# shipped file (the companion commands' keys after its own line), that
# section's documented defaults in its test, and the fight of the shipped
# file's playthrough, where it shows.
add_after(src/state/hud_element.h "  SocialCommandIcons," "  QuickslotGroup,")
add_after(src/state/hud_element.h "     \"companion,follower,command,social\"},"
          "    {\"QuickslotGroup\", \"HUDMenu\", \"root1.QuickslotGroup_mc.alpha\", 9, \"the quick slots\", \"quickslots,hotbar\"},")
add_after(tools/play/hud_drawing.cpp "      return {3, 62, 15, 8, \"icons\", \"left: companion commands\", false};"
          "    case HudElement::QuickslotGroup:\n      return {80, 44, 10, 8, \"panel\", \"right: the quick slots\", false};")
file(READ "${tree}/dist/Orlendi.ini" shipped)
string(REGEX MATCH "\\[SocialCommandIcons\\]\n[^[]*" companions "${shipped}")
string(REGEX REPLACE ";[^\n]*\n" "" sectionKeys "${companions}")
string(REPLACE "[SocialCommandIcons]\n" "" sectionKeys "${sectionKeys}")
string(REPLACE "\n[SitWaitMenu]\n"
               "\n[QuickslotGroup]\n; The quick slots. Shown in combat and near hostiles.\n${sectionKeys}[SitWaitMenu]\n"
               shipped "${shipped}")
if(NOT companions OR NOT shipped MATCHES "\\[QuickslotGroup\\]")
  message(FATAL_ERROR "throwaway_rule: dist/Orlendi.ini has no [SocialCommandIcons] before [SitWaitMenu]")
endif()
write_back(dist/Orlendi.ini "${shipped}")
add_after(tests/config/shipped_ini_test.cpp "      {{\"bShowInCombat\", \"bShowWhenHostilesAreNearby\"}, 0, 0, 0, 0, {}},"
          "      // QuickslotGroup\n      {{\"bShowInCombat\", \"bShowWhenHostilesAreNearby\"}, 0, 0, 0, 0, {}},")
replace_in(tests/e2e/gameplay_test.cpp "EnemyHealthHolder, SocialCommandIcons});"
           "EnemyHealthHolder, SocialCommandIcons, QuickslotGroup});")
set(elementChanged ${changed})
set(changed "")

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

# What the README says each takes is what was changed here.
function(names_the_files heading files)
  file(READ "${SOURCE}/README.md" readme)
  string(FIND "${readme}" "**${heading}** takes" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "throwaway_rule: the README has no \"${heading}\"")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 readme)
  string(FIND "${readme}" "\n\n" stop)
  string(SUBSTRING "${readme}" 0 ${stop} paragraph)
  string(REGEX MATCHALL "`(src|dist|tests|tools)/[^`]+\\.[a-z]+`" named "${paragraph}")
  string(REPLACE "`" "" named "${named}")
  list(SORT named)
  set(sorted ${files})
  list(SORT sorted)
  if(NOT named STREQUAL sorted)
    message(FATAL_ERROR "throwaway_rule: the README's \"${heading}\" names ${named}; the change took ${sorted}")
  endif()
endfunction()
names_the_files("A new element" "${elementChanged}")
names_the_files("A new rule" "${changed}")
set(inTools ${changed})
list(FILTER inTools INCLUDE REGEX "^tools/")
if(inTools)
  message(FATAL_ERROR "throwaway_rule: a new rule should take nothing in tools/: ${inTools}")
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
# Everything: the tools, the workbench and every test.
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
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
# Its figures and example outputs (the check's lines of the shipped file move),
# made anew as scripts/readme.sh makes them.
if(DEFINED PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" --target orlendi_shipped_dll RESULT_VARIABLE packed
                  OUTPUT_QUIET)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DPLAY=${build}/tools/play/orlendi-play.exe -DCHECK=${build}/tools/check/orlendi-check.exe
            -DEXAMPLE=${build}/tools/play/example -DINI=${tree}/dist/Orlendi.ini -DSTRIPPED=${build}/package/Orlendi.dll
            -DBUILT=${build}/src/plugin/Orlendi.dll -DREADME=${tree}/README.md
            -DTOOLS_README=${tree}/package/tools-README.txt -DSCRIPT=${tree}/scripts/readme_outputs.py
            -DPYTHON=${PYTHON} -DWORK=${WORK}/readme -DWINE=${WINE} -DWINEPREFIX=${WINEPREFIX} -DWRITE=ON
            -P ${tree}/tests/readme_outputs.cmake
    RESULT_VARIABLE written OUTPUT_VARIABLE writtenOut ERROR_VARIABLE writtenErr)
  if(NOT packed EQUAL 0 OR NOT written EQUAL 0)
    message(FATAL_ERROR "throwaway_rule: the copy's README cannot be made anew:\n${writtenOut}${writtenErr}")
  endif()
endif()

# Every test but this one and the browsers' (and of the soak's seeds the first
# four, with its fixtures): none may need a change beyond the files the README
# names.
execute_process(COMMAND ctest --test-dir "${build}" -j 6 --timeout 120 --no-tests=error -LE browser -E
                        "^Model\\.|^Seeds/Soak\\.[A-Za-z]+/Seed([5-9]|[1-9][0-9]+) "
                RESULT_VARIABLE tested OUTPUT_VARIABLE testOut ERROR_VARIABLE testErr)
if(NOT tested EQUAL 0)
  message(FATAL_ERROR "throwaway_rule: the copy's tests fail with the rule:\n${testOut}\n${testErr}")
endif()
string(REGEX MATCH "tests passed, 0 tests failed out of [0-9]+" ran "${testOut}")
message(STATUS "throwaway_rule: the copy's tests: ${ran}")

# A game folder with the copy's DLL and the key in Orlendi.ini.
set(game "${WORK}/game")
file(REMOVE_RECURSE "${game}")
file(MAKE_DIRECTORY "${game}/Data/Kelvar/Plugins")
file(COPY "${build}/src/plugin/Orlendi.dll" DESTINATION "${game}/Data/Kelvar/Plugins")
file(WRITE "${game}/Data/Kelvar/Plugins/Orlendi.ini"
     "[TopCenterGroup]\nbShowWhileSwimming=1\n[QuickslotGroup]\nbShowWhileSwimming=1\n")
file(WRITE "${WORK}/swim.scenario" "load\nat 11s swimming on\nat 13s swimming off\nwait 1s\n")

execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/check/orlendi-check.exe" "Z:${game}"
                OUTPUT_VARIABLE check ERROR_VARIABLE checkErr)
if(check MATCHES "reads no key" OR check MATCHES "reads no section" OR NOT check MATCHES "bShowWhileSwimming[^\n]*= 1"
   OR NOT check MATCHES "\\[QuickslotGroup\\]")
  message(FATAL_ERROR "throwaway_rule: orlendi-check does not know the new key:\n${check}${checkErr}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
                        "${WINE}" "${build}/tools/play/orlendi-play.exe" --game "Z:${game}" "Z:${WORK}/swim.scenario"
                OUTPUT_VARIABLE play ERROR_VARIABLE playErr)
string(FIND "${play}" "  QuickslotGroup\n" quickslots)
if(quickslots EQUAL -1)
  message(FATAL_ERROR "throwaway_rule: orlendi-play has no lane of the new element:\n${play}${playErr}")
endif()
string(SUBSTRING "${play}" ${quickslots} -1 quickslotLane)
if(NOT play MATCHES "shown \\(1\\) +swimming\n" OR NOT play MATCHES "\\(swimming ended\\)"
   OR NOT play MATCHES "swimming on" OR NOT quickslotLane MATCHES "^  QuickslotGroup\n([^\n]*\n)*[^\n]*shown \\(1\\) +swimming")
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
list(LENGTH elementChanged elementCount)
message(STATUS "throwaway_rule: the check, the player and the workbench know a rule of a new game flag added in "
               "${count} files, and an element added in ${elementCount}")
