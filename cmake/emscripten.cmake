# The workbench's build with Debian's emscripten. Its JavaScript passes run
# under whatever node is on PATH, and find their parser (Debian's node-acorn)
# in Debian's module folder only when told so.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_LINKER_LAUNCHER /usr/bin/env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER /usr/bin/env NODE_PATH=/usr/share/nodejs)
