# dialboard_library(NAME FOLDER SOURCES file... [HEADERS header...]
#                   [LINKS library...] [PRIVATE library...])
#
# One layer of src/ as a static library. Its users see only the headers it
# publishes, HEADERS (none when the keyword stands alone): each
# is linked as ${CMAKE_BINARY_DIR}/include/FOLDER/FOLDER/x.h, so that
# `#include "FOLDER/x.h"` finds it, and an include of another header of the
# folder, or of a folder the user does not link, fails the build. The
# library itself sees its whole folder. LINKS are public, PRIVATE ones are
# outside libraries. CONTRIBUTING.md's layer table says which folders each
# may link and which headers each publishes.
#
# The unit tests, benchmarks and fuzz targets may look inside every layer:
# the whole folders are gathered in the global property
# DIALBOARD_WHOLE_FOLDERS for them.
function(dialboard_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "SOURCES;HEADERS;LINKS;PRIVATE")
  add_library(${name} STATIC ${ARG_SOURCES})
  set(source_dir ${CMAKE_SOURCE_DIR}/src/${folder})
  set(public_dir ${CMAKE_BINARY_DIR}/include/${folder})
  set(whole_dir ${CMAKE_BINARY_DIR}/include-whole/${folder})
  file(REMOVE_RECURSE ${public_dir})
  file(MAKE_DIRECTORY ${public_dir}/${folder})
  foreach(header ${ARG_HEADERS})
    if(NOT EXISTS ${source_dir}/${header})
      message(FATAL_ERROR "dialboard_library(${name}): no header src/${folder}/${header}")
    endif()
    file(CREATE_LINK ${source_dir}/${header} ${public_dir}/${folder}/${header} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${whole_dir})
  if(NOT EXISTS ${whole_dir}/${folder})
    file(CREATE_LINK ${source_dir} ${whole_dir}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${public_dir} PRIVATE ${whole_dir})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY DIALBOARD_WHOLE_FOLDERS ${whole_dir})
endfunction()
