# Framework pieces of the application shell: node clipboard, settings helpers, display base,
# ID combo box, log view and messenger window.
target_sources(app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qkvtclipboard.h
  ${CMAKE_CURRENT_LIST_DIR}/qkvtclipboard.cpp
)
