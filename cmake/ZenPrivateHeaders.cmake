# Fails when a file outside a library's folder includes one of the library's internal headers (those
# under an internal/ folder of the library: <library>/internal/ or <library>/<concern>/internal/), so
# those headers can change without a look beyond the library, and when a public header (one not under
# an internal/ folder) includes an internal header, which would hand it on to every file that includes
# the public one. Each include is followed to the file it reaches (cmake/ZenIncludeResolve.cmake), so
# "internal/x.h" beside a public header and "../../glyphlib/internal/x.h" count as well as the
# spelling from the project root; the <header> elements of forms count too. A file's library is the
# one with the longest folder prefix, so a nested library (say opentype/ under engine/) is outside
# its parent.
# Run as a script:
#   cmake -DZEN_ROOT=<tree> -DZEN_LIBRARIES=glyphlib,engine,engine/opentype [-DZEN_BUILD_DIR=<build>]
#         -P ZenPrivateHeaders.cmake
# ZEN_LIBRARIES holds the library folders. Build trees are passed over (zen_tree_files), ZEN_BUILD_DIR,
# the build running the check, too.
cmake_minimum_required(VERSION 3.22)
if(NOT ZEN_ROOT OR NOT ZEN_LIBRARIES)
  message(FATAL_ERROR "ZenPrivateHeaders: ZEN_ROOT and ZEN_LIBRARIES are needed")
endif()
string(REPLACE "," ";" ZEN_LIBRARIES "${ZEN_LIBRARIES}")
include(${CMAKE_CURRENT_LIST_DIR}/ZenIncludeResolve.cmake)

# The library folder a path lies in (the longest that holds it), or "" for none.
function(library_of path out)
  set(best "")
  set(longest -1)
  foreach(dir ${ZEN_LIBRARIES})
    string(LENGTH "${dir}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${dir}/" AND length GREATER longest)
      set(best ${dir})
      set(longest ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Every C++ file and form of the tree but those of build trees and ZEN_INCLUDE_CHECK_SKIPPED.
zen_tree_files(${ZEN_ROOT} candidates ${ZEN_BUILD_DIR})
set(offences)
set(checked 0)
foreach(file ${candidates})
  math(EXPR checked "${checked} + 1")
  library_of(${file} own)
  set(public_header FALSE)
  if(file MATCHES "\\.(h|hh|hpp|hxx|inl|ipp)$" AND NOT file MATCHES "(^|/)internal/")
    set(public_header TRUE)
  endif()
  # An include that reaches an internal header names "internal" unless it comes from inside that folder.
  zen_file_includes(${ZEN_ROOT} ${file} "${ZEN_LIBRARIES}" "internal" directives names paths)
  set(index 0)
  foreach(directive ${directives})
    list(GET paths ${index} path)
    math(EXPR index "${index} + 1")
    library_of(${path} owner)
    if(owner STREQUAL "" OR NOT path MATCHES "^${owner}/(.+/)?internal/")
      continue()
    endif()
    if(NOT own STREQUAL owner)
      list(APPEND offences "${file}: ${directive}")
    elseif(public_header)
      list(APPEND offences "${file}: ${directive} (a public header)")
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "internal headers included from outside their library or from a public header:\n  ${text}")
endif()
message(STATUS "private headers: ${checked} files checked")
