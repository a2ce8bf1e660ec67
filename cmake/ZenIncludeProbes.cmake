# Fails when a file of a library probes for a header it may not include: `#if
# __has_include("engine/report_writer.h")` in the glyph library, a probe of another library's internal
# header, or of a project file of no library (tests/, fuzz/, bench/). A probe reads no file, so the
# compiler's record of what it read (cmake/ZenBuildDeps.cmake) never shows it, yet it lets a lower
# library change with what a higher one holds. A library may probe the files of its own library and
# of those in its link closure, as it may include them; a probe through a macro
# (`__has_include(HEADER)`) cannot be followed and is refused as well. Tests, fuzz targets and
# benchmarks may probe anything. Each probe is followed to the file it reaches as an include of the
# same name (cmake/ZenIncludeResolve.cmake), whatever its spelling: __has_include_next, angle
# brackets, spaces, line splices and comments inside it.
# Run as a script: cmake -DZEN_ROOT=<tree> -DZEN_LAYERS=<layer map> [-DZEN_BUILD_DIR=<build>]
#   -P ZenIncludeProbes.cmake
# The layer map is what zen_write_layer_map (cmake/ZenCallChain.cmake) writes. Build trees are passed
# over (zen_tree_files), ZEN_BUILD_DIR, the build running the check, too.
cmake_minimum_required(VERSION 3.22)
if(NOT ZEN_ROOT OR NOT ZEN_LAYERS)
  message(FATAL_ERROR "ZenIncludeProbes: ZEN_ROOT and ZEN_LAYERS are needed")
endif()
include(${ZEN_LAYERS})
include(${CMAKE_CURRENT_LIST_DIR}/ZenIncludeResolve.cmake)

set(library_dirs)
foreach(library ${ZEN_LAYER_LIBRARIES})
  list(APPEND library_dirs ${ZEN_LAYER_DIR_${library}})
endforeach()
list(REMOVE_DUPLICATES library_dirs)

zen_tree_files(${ZEN_ROOT} candidates ${ZEN_BUILD_DIR})
list(FILTER candidates EXCLUDE REGEX "\\.ui$")
set(offences)
set(checked 0)
foreach(file ${candidates})
  zen_layer_owner("${file}" library)
  if(library STREQUAL "")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  zen_file_probes(${ZEN_ROOT} ${file} "${library_dirs}" probes names paths)
  set(index 0)
  foreach(probe ${probes})
    list(GET paths ${index} path)
    math(EXPR index "${index} + 1")
    if(path STREQUAL "-")
      continue()
    endif()
    set(why "")
    if(path STREQUAL "?")
      set(why "a probe through a macro cannot be followed: name the header")
    else()
      zen_layer_owner("${path}" owner)
      if(owner STREQUAL "")
        set(why "${library} may not probe ${path}, a file of no library")
      elseif(NOT owner IN_LIST ZEN_LAYER_ALLOWED_${library})
        set(why "${library} may not probe ${path}, a file of ${owner}")
      elseif(NOT owner STREQUAL library AND path MATCHES "^${ZEN_LAYER_DIR_${owner}}/(.+/)?internal/")
        set(why "${library} may not probe ${path}, an internal header of ${owner}")
      endif()
    endif()
    if(why)
      list(APPEND offences "${file}: ${probe} (${why})")
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "probes for headers a library may not include:\n  ${text}")
endif()
message(STATUS "include probes: ${checked} files of libraries checked")
