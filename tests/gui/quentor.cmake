# Whole-program window tests: quentor on a private Xvfb with icewm, driven
# with xdotool (needs the quentor and quensim programs).
if(QUENTOR_GUI_TESTS AND TARGET quentor AND TARGET quensim)
  quentor_add_test(gui_quentor_test TIER gui
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp
      ${CMAKE_CURRENT_LIST_DIR}/state_reader.cpp
      ${CMAKE_CURRENT_LIST_DIR}/quentor_on_screen.cpp
      ${CMAKE_CURRENT_LIST_DIR}/quentor_gui_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/quentor_languages_test.cpp
    LIBS X11::xcb)
  target_include_directories(gui_quentor_test PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(gui_quentor_test quentor quensim notification_server quentor_catalogs)
endif()
