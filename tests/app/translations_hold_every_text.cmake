# Runs lupdate, as the update_translations target does, on copies of the program's translations and fails when
# that would change them (a tr() text of the program missing from a translation, or one it no longer has) or
# when a translation holds a text not yet translated.
#
# Script mode, with LUPDATE (the tool), SOURCES, TRANSLATIONS and OPTIONS ("|"-separated lists) and WORK (a
# folder of its own).
foreach(variable LUPDATE SOURCES TRANSLATIONS OPTIONS WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" translations "${TRANSLATIONS}")
string(REPLACE "|" ";" options "${OPTIONS}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(copies "")
foreach(translation IN LISTS translations)
  get_filename_component(name "${translation}" NAME)
  file(COPY "${translation}" DESTINATION "${WORK}")
  list(APPEND copies "${WORK}/${name}")
endforeach()

execute_process(COMMAND "${LUPDATE}" ${options} ${sources} -ts ${copies}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}):\n${output}")
endif()

set(failed FALSE)
foreach(translation IN LISTS translations)
  get_filename_component(name "${translation}" NAME)
  file(READ "${translation}" kept)
  file(READ "${WORK}/${name}" updated)
  if(NOT kept STREQUAL updated)
    message(SEND_ERROR "${name} does not hold the program's texts as they are: build the target "
                       "update_translations and translate what it adds (updated copy: ${WORK}/${name})")
    set(failed TRUE)
  endif()
  if(kept MATCHES "type=\"unfinished\"" OR kept MATCHES "<translation></translation>")
    message(SEND_ERROR "${name} holds texts without a translation")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "lupdate said:\n${output}")
endif()
