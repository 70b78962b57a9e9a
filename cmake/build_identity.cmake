# Writes the build's identity, the commit it is built from and the day it is
# built, as a header the version resource and the tools read:
#   cmake -DSOURCE_DIR=... -DOUT=.../orlendi_build.h -P build_identity.cmake
# Run at every build; the file is written only when it changes, so nothing is
# rebuilt for an unchanged commit on the same day. A tree with changes not yet
# committed says so ("-modified"); without git the commit is "unknown".
foreach(variable SOURCE_DIR OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "build_identity: ${variable} is not set")
  endif()
endforeach()
set(commit unknown)
find_program(GIT git)
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(found EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
    set(commit "${head}")
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE listed ERROR_QUIET)
    if(listed EQUAL 0 AND NOT changes STREQUAL "")
      string(APPEND commit "-modified")
    endif()
  endif()
endif()
# The day in UTC; SOURCE_DATE_EPOCH, when set, fixes it for a reproducible build.
string(TIMESTAMP day "%Y-%m-%d" UTC)
set(text "// The build's identity, written by cmake/build_identity.cmake at every build.
#pragma once

#define ORLENDI_BUILD_COMMIT \"${commit}\"
#define ORLENDI_BUILD_DATE \"${day}\"
// As the tools and the version resource say it.
#define ORLENDI_BUILD_TEXT \"build ${commit} (${day})\"
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" before)
  if(before STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
