# SPDX-License-Identifier: GPL-3.0-or-later
# A room is one folder and one library: kiln_room(NAME SOURCES ... USES ...)
# builds it from the listed files only, with our warnings, and links the
# rooms it may use. The link graph is the house's arrows.
function(kiln_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wformat=2)
  if(KILNMARK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(kiln_room name)
  cmake_parse_arguments(ROOM "" "" "SOURCES;USES;PRIVATE_USES" ${ARGN})
  add_library(${name} STATIC ${ROOM_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ROOM_USES} PRIVATE ${ROOM_PRIVATE_USES})
  kiln_warnings(${name})
endfunction()

# A program Kilnmark ships: built into the top of the build folder, beside
# the others, since each finds its companions (kilnmark-open,
# kilnmark-leakview) beside itself, as in the installed folder.
function(kiln_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  kiln_warnings(${target})
endfunction()
