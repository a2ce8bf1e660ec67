# The shell's own part of the `app` library (application object; the dialog and start-up follow).
target_sources(app PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qkvtapplication.h
  ${CMAKE_CURRENT_SOURCE_DIR}/qkvtapplication.cpp)

# Headers of classes built on a form include the generated form header, so users of the library need the
# directory uic writes to as well.
target_include_directories(app PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/app_autogen/include)
