# The shell's own part of the `app` library (application object, comparison dialog, start-up), the program
# `t1diff` and its translations, which the build puts beside the program where scripts/run starts it.
target_sources(app PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qkvtapplication.h
  ${CMAKE_CURRENT_SOURCE_DIR}/qkvtapplication.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/t1diffwidget.h
  ${CMAKE_CURRENT_SOURCE_DIR}/t1diffwidget.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/t1diffwidget.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/t1diffstartup.h
  ${CMAKE_CURRENT_SOURCE_DIR}/t1diffstartup.cpp
  ${PROJECT_SOURCE_DIR}/resources/resources.qrc)

# The dialog includes the engine's entry as "engine/t1diff.h".
target_include_directories(app PUBLIC ${PROJECT_SOURCE_DIR})

target_link_libraries(app PUBLIC engine)

add_executable(t1diff ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(t1diff PRIVATE app)

qt_add_lrelease(t1diff
  TS_FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/translations/t1diff_de.ts
    ${CMAKE_CURRENT_SOURCE_DIR}/translations/t1diff_en.ts
  QM_FILES_OUTPUT_VARIABLE t1diff_qm_files)
