# Framework pieces of the application shell: node clipboard, settings helpers, display base,
# ID combo box, log view and messenger window.
target_sources(app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qkvtclipboard.h
  ${CMAKE_CURRENT_LIST_DIR}/qkvtclipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qkvtffcharcolors.h
  ${CMAKE_CURRENT_LIST_DIR}/settings.h
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qkvtdisplay.h
  ${CMAKE_CURRENT_LIST_DIR}/qkvtdisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qkvtidcombobox.h
  ${CMAKE_CURRENT_LIST_DIR}/qkvtidcombobox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgethelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/widgethelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qkvtlogview.h
  ${CMAKE_CURRENT_LIST_DIR}/qkvtlogview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qkvtmessenger.h
  ${CMAKE_CURRENT_LIST_DIR}/qkvtmessenger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qkvtmessenger.ui
)
