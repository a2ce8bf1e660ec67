# Checks at configure time that a library's whole link closure stays below it in the call chain, so a
# lower library (the shell's framework, the node model) never drags in a higher one (engine, dialog).
function(zen_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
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

function(zen_check_call_chain_now target)
  zen_link_closure(${target} closure)
  foreach(forbidden ${ARGN})
    if(forbidden IN_LIST closure)
      message(FATAL_ERROR "${target} links ${forbidden}, which lies above it in the call chain")
    endif()
  endforeach()
endfunction()
