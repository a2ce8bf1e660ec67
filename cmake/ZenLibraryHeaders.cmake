# Compiles every header a library lists once on its own, as that library's: one generated source per
# header, in an OBJECT library <library>_headers with the library's own include directories,
# definitions and options. A header's includes then reach the compiler's record as the library's
# reads, so the build dependency check (cmake/ZenBuildDeps.cmake) sees a header that reaches across
# the layers even when only a library above includes it; and a header that does not compile alone,
# one that leans on what its includer read first, stops the build.
# A generated source lies in the library's folder of the build tree (<build>/<folder>/<library>_headers/),
# where the check gives it to the library, and the check counts the objects of <library>_headers as
# the library's. The headers are those of the layer map (cmake/ZenCallChain.cmake, zen_write_layer_map).

set(ZEN_HEADER_KINDS h hh hpp hxx)

function(zen_add_header_objects layer_map)
  include(${layer_map})
  foreach(library ${ZEN_LAYER_LIBRARIES})
    # A header-only library has nothing to compile its headers as: the check refuses it.
    if(ZEN_LAYER_TYPE_${library} STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    set(sources)
    foreach(path ${ZEN_LAYER_FILES_${library}})
      get_filename_component(kind "${path}" LAST_EXT)
      string(REGEX REPLACE "^\\." "" kind "${kind}")
      if(IS_ABSOLUTE "${path}" OR NOT kind IN_LIST ZEN_HEADER_KINDS)
        continue()
      endif()
      set(source ${CMAKE_BINARY_DIR}/${ZEN_LAYER_DIR_${library}}/${library}_headers/${path}.cpp)
      # Written only when it changes, so a new configuration rebuilds nothing.
      file(CONFIGURE OUTPUT ${source} CONTENT
        "// ${path} compiled on its own as a header of ${library}, for the include checks.\n#include \"${PROJECT_SOURCE_DIR}/${path}\"\n"
        @ONLY)
      list(APPEND sources ${source})
    endforeach()
    if(NOT sources)
      continue()
    endif()
    add_library(${library}_headers OBJECT ${sources})
    set_target_properties(${library}_headers PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    # The library's settings with what its links hand on, as the library's own sources see them.
    target_include_directories(${library}_headers PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${library}_headers PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_compile_options(${library}_headers PRIVATE $<TARGET_PROPERTY:${library},COMPILE_OPTIONS>)
    # The library's generated headers (forms, moc output) exist once the library is built.
    add_dependencies(${library}_headers ${library})
  endforeach()
endfunction()
