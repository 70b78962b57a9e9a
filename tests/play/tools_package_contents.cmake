# The tools archive holds exactly the two programs, the example scenario and
# how to run them, at its top level.
#   cmake -DZIP=... -DEXPECTED="a;b" -P tools_package_contents.cmake
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "tools_package_contents: no archive at ${ZIP}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${ZIP}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "tools_package_contents: cannot list ${ZIP}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "tools_package_contents: the archive holds\n  ${entries}\nexpected exactly\n  ${expected}")
endif()
message(STATUS "tools_package_contents: ${ZIP} holds ${expected}")
