# Window tests of the Qt backend: a private Xvfb display with icewm per test
# process (tests/gui/x_session.*), so they run in parallel safely.
if(QUENTOR_WITH_QT)
  find_package(X11 REQUIRED)
  find_program(QUENTOR_XVFB Xvfb)
  find_program(QUENTOR_ICEWM icewm)
  find_program(QUENTOR_XDOTOOL xdotool)
  find_program(QUENTOR_IMPORT import)
  if(QUENTOR_XVFB AND QUENTOR_ICEWM AND QUENTOR_XDOTOOL AND QUENTOR_IMPORT)
    set(QUENTOR_GUI_TESTS ON)
    quentor_add_test(gui_qt_backend_test TIER gui
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp
        ${CMAKE_CURRENT_LIST_DIR}/qt_probe.cpp
        ${CMAKE_CURRENT_LIST_DIR}/qt_dialog_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/qt_box_menu_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/qt_tray_test.cpp
      LIBS q_platform_qt q_platform_window X11::xcb)
    target_include_directories(gui_qt_backend_test PRIVATE ${PROJECT_SOURCE_DIR})
  else()
    message(STATUS "Window tests need Xvfb, icewm, xdotool and ImageMagick's import: not built")
  endif()
endif()
