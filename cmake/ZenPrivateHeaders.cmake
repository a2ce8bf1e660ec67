# Fails when a file outside a library's folder includes one of the library's internal headers
# ("<library>/internal/..."), so those headers can change without a look beyond the library.
# Run as a script: cmake -DZEN_ROOT=<tree> -DZEN_LIBRARIES=glyphlib,engine -P ZenPrivateHeaders.cmake
if(NOT ZEN_ROOT OR NOT ZEN_LIBRARIES)
  message(FATAL_ERROR "ZenPrivateHeaders: ZEN_ROOT and ZEN_LIBRARIES are needed")
endif()
string(REPLACE "," ";" ZEN_LIBRARIES "${ZEN_LIBRARIES}")

# Every C++ file of the tree; build trees and the version control's own files are no sources.
file(GLOB_RECURSE candidates RELATIVE ${ZEN_ROOT} ${ZEN_ROOT}/*.h ${ZEN_ROOT}/*.hpp ${ZEN_ROOT}/*.cpp ${ZEN_ROOT}/*.cc)
set(offences)
set(checked 0)
foreach(file ${candidates})
  if(file MATCHES "^(build[^/]*|\\.git)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${ZEN_ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/internal/")
  foreach(line ${includes})
    foreach(library ${ZEN_LIBRARIES})
      if(line MATCHES "[\"<]${library}/internal/" AND NOT file MATCHES "^${library}/")
        list(APPEND offences "${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "internal headers included from outside their library:\n  ${text}")
endif()
message(STATUS "private headers: ${checked} files checked")
