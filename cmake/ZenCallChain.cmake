# Checks at configure time that a library's whole link closure stays below it in the call chain, so a
# lower library (the shell's framework, the node model) never drags in a higher one (engine, dialog).

# Any further arguments name libraries whose own links are not followed (they are reached, not
# walked through), for walks that stop where another library answers for its links.
function(zen_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT current STREQUAL target AND current IN_LIST ARGN)
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The check runs when the whole build is configured, so that a lower library's line, read before the
# higher libraries exist, still sees every link made to them.
function(zen_check_call_chain target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "zen_check_call_chain: no target ${target}")
  endif()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL zen_check_call_chain_now ${target} ${ARGN})")
endfunction()

# A line names every library of the subsystems (ZEN_SUBSYSTEMS) that the target may not link, so
# that a library it does not link today cannot join its closure unnoticed: a library neither in the
# closure nor named stops the configuration.
function(zen_check_call_chain_now target)
  zen_link_closure(${target} closure)
  foreach(forbidden ${ARGN})
    if(forbidden IN_LIST closure)
      message(FATAL_ERROR "${target} links ${forbidden}, which lies above it in the call chain")
    endif()
  endforeach()
  foreach(subsystem ${ZEN_SUBSYSTEMS})
    zen_folder_libraries(${PROJECT_SOURCE_DIR}/${subsystem} libraries)
    foreach(library ${libraries})
      if(NOT library IN_LIST closure AND NOT library IN_LIST ARGN)
        message(FATAL_ERROR "the zen_check_call_chain line of ${target} does not name ${library}, which "
                            "${target} does not link: name it, or link it if the chain allows")
      endif()
    endforeach()
  endforeach()
endfunction()

# The library targets defined in a folder and the folders below it.
function(zen_folder_libraries folder out)
  set(found)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "_LIBRARY$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub ${folders})
    zen_folder_libraries(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes the layer map the include checks read (cmake/ZenBuildDeps.cmake, cmake/ZenIncludeSpelling.cmake):
# for every library of the given subsystem folders its folder, its target type, the files it lists
# (relative to the project root, or absolute outside it), the sources it names through a generator
# expression, the libraries it may include (its own link closure), and the targets of the project in
# that closure that are no library of the subsystems (an OBJECT library of fuzz/, a test helper),
# whose objects would join it unchecked. Sets ZEN_LIBRARY_DIRS to the libraries' folders. Called
# once every subsystem is added, so every closure is complete.
function(zen_write_layer_map file)
  set(libraries)
  foreach(subsystem ${ARGN})
    zen_folder_libraries(${PROJECT_SOURCE_DIR}/${subsystem} found)
    list(APPEND libraries ${found})
  endforeach()
  set(text "# Generated at configure time by zen_write_layer_map.\nset(ZEN_LAYER_LIBRARIES ${libraries})\n")
  set(dirs)
  foreach(library ${libraries})
    get_target_property(source_dir ${library} SOURCE_DIR)
    get_target_property(type ${library} TYPE)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${source_dir})
    list(APPEND dirs ${dir})
    zen_link_closure(${library} closure)
    set(allowed)
    foreach(other ${closure})
      if(other IN_LIST libraries)
        list(APPEND allowed ${other})
      endif()
    endforeach()
    # The project's other targets reached from this library before another library of the map, which
    # answers for its own links.
    zen_link_closure(${library} reached ${libraries})
    set(foreign)
    foreach(current ${reached})
      if(current STREQUAL library OR current IN_LIST libraries)
        continue()
      endif()
      get_target_property(imported ${current} IMPORTED)
      if(NOT imported)
        list(APPEND foreign ${current})
      endif()
    endforeach()
    get_target_property(sources ${library} SOURCES)
    if(NOT sources)
      set(sources)
    endif()
    set(files)
    set(expressions)
    foreach(source ${sources})
      if(source MATCHES "\\$<")
        string(REPLACE ";" "," source "${source}")
        list(APPEND expressions "[==[${source}]==]")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      if(NOT relative MATCHES "^\\.\\./")
        set(path ${relative})
      endif()
      list(APPEND files ${path})
    endforeach()
    list(JOIN expressions " " expressions)
    string(APPEND text "set(ZEN_LAYER_DIR_${library} ${dir})\n"
                       "set(ZEN_LAYER_TYPE_${library} ${type})\n"
                       "set(ZEN_LAYER_ALLOWED_${library} ${allowed})\n"
                       "set(ZEN_LAYER_FOREIGN_${library} ${foreign})\n"
                       "set(ZEN_LAYER_FILES_${library} ${files})\n"
                       "set(ZEN_LAYER_EXPRESSIONS_${library} ${expressions})\n")
  endforeach()
  file(WRITE ${file} "${text}")
  list(REMOVE_DUPLICATES dirs)
  set(ZEN_LIBRARY_DIRS ${dirs} PARENT_SCOPE)
endfunction()
