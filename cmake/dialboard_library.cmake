# dialboard_library(NAME FOLDER SOURCES file... [LINKS library...] [PRIVATE library...])
#
# One layer of src/ as a static library. Its headers are published as
# ${CMAKE_BINARY_DIR}/include/FOLDER/FOLDER, a link to src/FOLDER, so that
# `#include "FOLDER/x.h"` finds them; a library sees only its own folder
# and those of the libraries it links (LINKS are public, PRIVATE ones are
# outside libraries). An include of a folder it does not link fails the
# build. CONTRIBUTING.md's layer table says which folders each may link.
function(dialboard_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "SOURCES;LINKS;PRIVATE")
  add_library(${name} STATIC ${ARG_SOURCES})
  set(include_dir ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${include_dir}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${include_dir})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE})
endfunction()
