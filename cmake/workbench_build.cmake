# The workbench's build, configured with Debian's emscripten (preset "wasm",
# or the workbench target of the Windows build): the plugin's layers with the
# wasm flavour of what only the real game needs (src/*/wasm/), the stand-in
# game with the plugin linked in (tests/standin/*_wasm.cpp), the desk player,
# the check, and the page (tools/workbench/).

# The plugin's catch blocks are part of what it does (a thread that cannot be
# made, an allocation that fails): exceptions are WebAssembly's own.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The platform's header and the C++ library's missing pieces (src/host/wasm/),
# found before the system's for every file of the build.
include_directories(BEFORE ${PROJECT_SOURCE_DIR}/src/host/wasm)

# The model of the game's profile reader and of the Windows-1252 code page that
# the fuzz targets run on natively: the page reads its two files through them.
add_library(orlendi_ini_model STATIC
  ${PROJECT_SOURCE_DIR}/fuzz/native_ini_file.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/reader_model.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/native_code_page.cpp)
target_include_directories(orlendi_ini_model PUBLIC ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/tools/check
                                                    ${PROJECT_SOURCE_DIR}/src)
target_compile_options(orlendi_ini_model PRIVATE ${ORLENDI_WARNINGS})

add_subdirectory(src)
add_subdirectory(tests/standin ${CMAKE_BINARY_DIR}/standin)
add_subdirectory(tools)
