# The mod package holds exactly the plugin and its shipped settings, in the
# loader's plugin folder, byte for byte as built; never OrlendiCustom.ini. The
# plugin is stripped (no debug sections, no symbol table) and names its symbols
# file, which lies beside the packages and turns the DLL's addresses into the
# functions and lines of its sources.
#   cmake -DZIP=... -DDLL=... -DBUILT_DLL=... -DSYMBOLS=... -DINI=... -DWORK=...
#         -DOBJDUMP=... -DADDR2LINE=... -P package_contents.cmake
foreach(variable ZIP DLL BUILT_DLL SYMBOLS INI WORK OBJDUMP ADDR2LINE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "package_contents: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "package_contents: no package at ${ZIP}")
endif()

get_filename_component(name "${ZIP}" NAME)
if(NOT name STREQUAL "Orlendi-6.2.0.zip")
  message(FATAL_ERROR "package_contents: the package is named ${name}, expected Orlendi-6.2.0.zip")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${ZIP}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "package_contents: cannot list ${ZIP}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
set(expected "Data/Kelvar/Plugins/Orlendi.dll;Data/Kelvar/Plugins/Orlendi.ini")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "package_contents: the package holds\n  ${entries}\nexpected exactly\n  ${expected}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "package_contents: cannot unpack ${ZIP}")
endif()
foreach(pair "Orlendi.dll|${DLL}" "Orlendi.ini|${INI}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 source)
  file(SHA256 "${WORK}/Data/Kelvar/Plugins/${file}" packed)
  file(SHA256 "${source}" original)
  if(NOT packed STREQUAL original)
    message(FATAL_ERROR "package_contents: ${file} in the package differs from ${source}")
  endif()
endforeach()
set(packed_dll "${WORK}/Data/Kelvar/Plugins/Orlendi.dll")

# Stripped: neither debug sections nor a symbol table; the link to its symbols.
execute_process(COMMAND "${OBJDUMP}" -h -t "${packed_dll}" OUTPUT_VARIABLE headers RESULT_VARIABLE dumped)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "package_contents: ${OBJDUMP} cannot read the packed Orlendi.dll")
endif()
if(headers MATCHES "\\.debug_[a-z]+")
  message(FATAL_ERROR "package_contents: the packed Orlendi.dll still has the section ${CMAKE_MATCH_0}")
endif()
if(NOT headers MATCHES "SYMBOL TABLE:\nno symbols")
  message(FATAL_ERROR "package_contents: the packed Orlendi.dll still has a symbol table")
endif()
execute_process(COMMAND "${OBJDUMP}" -s -j .gnu_debuglink "${packed_dll}" OUTPUT_VARIABLE link)
if(NOT link MATCHES "Orlendi\\.dll\\.debug" AND NOT link MATCHES "Orlendi\\.dll\\.deb")
  message(FATAL_ERROR "package_contents: the packed Orlendi.dll names no Orlendi.dll.debug:\n${link}")
endif()
file(SIZE "${packed_dll}" stripped_size)
file(SIZE "${BUILT_DLL}" built_size)
if(NOT stripped_size LESS built_size)
  message(FATAL_ERROR "package_contents: the packed Orlendi.dll (${stripped_size} bytes) is not smaller than the build's")
endif()

# The symbols beside the packages belong to this DLL: the address its export
# table gives KelvarPlugin_Load is that function, in its source file.
if(NOT EXISTS "${SYMBOLS}")
  message(FATAL_ERROR "package_contents: no symbols at ${SYMBOLS}")
endif()
execute_process(COMMAND "${OBJDUMP}" -p "${packed_dll}" OUTPUT_VARIABLE exports)
string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" base_line "${exports}")
set(image_base "${CMAKE_MATCH_1}")
string(REGEX MATCH "Export Address Table -- Ordinal Base 1\n[ \t]*\\[ +0\\] \\+base\\[ +1\\] ([0-9a-fA-F]+) Export RVA"
       rva_line "${exports}")
set(load_rva "${CMAKE_MATCH_1}")
string(REGEX MATCH "\\[ +0\\] KelvarPlugin_Load" name_line "${exports}")
if(image_base STREQUAL "" OR load_rva STREQUAL "" OR name_line STREQUAL "")
  message(FATAL_ERROR "package_contents: cannot read the export of KelvarPlugin_Load:\n${exports}")
endif()
math(EXPR address "0x${image_base} + 0x${load_rva}" OUTPUT_FORMAT HEXADECIMAL)
execute_process(COMMAND "${ADDR2LINE}" -f -e "${SYMBOLS}" ${address} OUTPUT_VARIABLE place)
if(NOT place MATCHES "^KelvarPlugin_Load\n[^\n]*src/plugin/plugin_load\\.cpp:[0-9]+")
  message(FATAL_ERROR "package_contents: the symbols put ${address} (KelvarPlugin_Load) at\n${place}")
endif()
# The same through the script the README gives for a player's crash report,
# with the offset as crash logs write it.
if(DEFINED CRASH_ADDRESS_SCRIPT)
  execute_process(COMMAND bash "${CRASH_ADDRESS_SCRIPT}" "Orlendi.dll+0x${load_rva}"
                  OUTPUT_VARIABLE said RESULT_VARIABLE ran)
  if(NOT ran EQUAL 0 OR NOT said MATCHES "KelvarPlugin_Load at [^\n]*src/plugin/plugin_load\\.cpp:[0-9]+")
    message(FATAL_ERROR "package_contents: crash-address.sh Orlendi.dll+0x${load_rva} said (${ran})\n${said}")
  endif()
endif()
string(REPLACE "\n" " " place "${place}")
message(STATUS "package_contents: ${name} holds ${expected}; Orlendi.dll stripped to ${stripped_size} bytes "
               "(built ${built_size}), ${address} is ${place}")
