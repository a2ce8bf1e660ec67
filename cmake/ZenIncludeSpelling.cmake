# Fails when a project include is not spelled from the project root ("engine/t1_status.h", not
# "../engine/t1_status.h" or "t1_status.h"), as the code conventions ask, in the libraries and in the
# tests, fuzz targets and benchmarks alike, and when an include goes through a macro, which no reader
# of the text can follow. Each include is followed to the file it reaches (cmake/ZenIncludeResolve.cmake),
# the <header> elements of forms included. Which library may read which is not this check's: the
# compiler's own record of what it read tells that (cmake/ZenBuildDeps.cmake).
# Run as a script: cmake -DZEN_ROOT=<tree> -DZEN_LAYERS=<layer map> [-DZEN_BUILD_DIR=<build>]
#   -P ZenIncludeSpelling.cmake
# Build trees are passed over (zen_tree_files), ZEN_BUILD_DIR, the build running the check, too.
# The layer map is what zen_write_layer_map (cmake/ZenCallChain.cmake) writes; its library folders are
# where a name that reaches no file of the tree is still taken as a project include.
cmake_minimum_required(VERSION 3.22)
if(NOT ZEN_ROOT OR NOT ZEN_LAYERS)
  message(FATAL_ERROR "ZenIncludeSpelling: ZEN_ROOT and ZEN_LAYERS are needed")
endif()
include(${ZEN_LAYERS})
include(${CMAKE_CURRENT_LIST_DIR}/ZenIncludeResolve.cmake)

set(library_dirs)
foreach(library ${ZEN_LAYER_LIBRARIES})
  list(APPEND library_dirs ${ZEN_LAYER_DIR_${library}})
endforeach()
list(REMOVE_DUPLICATES library_dirs)
# Every C++ file and form of the tree but those of build trees and ZEN_INCLUDE_CHECK_SKIPPED.
zen_tree_files(${ZEN_ROOT} candidates ${ZEN_BUILD_DIR})

set(offences)
set(checked 0)
foreach(file ${candidates})
  math(EXPR checked "${checked} + 1")
  zen_file_includes(${ZEN_ROOT} ${file} "${library_dirs}" "" directives names paths)
  set(index 0)
  foreach(directive ${directives})
    list(GET names ${index} name)
    list(GET paths ${index} path)
    math(EXPR index "${index} + 1")
    if(path STREQUAL "-")
      continue()
    endif()
    if(path STREQUAL "?")
      list(APPEND offences "${file}: ${directive} (an include through a macro cannot be followed: name the header)")
    elseif(NOT name STREQUAL path)
      list(APPEND offences "${file}: ${directive} (name it from the project root: ${path})")
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "project includes not named from the project root:\n  ${text}")
endif()
message(STATUS "include spelling: ${checked} files checked")
