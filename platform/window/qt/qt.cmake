# q_platform_qt: the Qt 6 Widgets backend of the window system (platform/window/qt/).
# Only in builds with Qt; the root CMakeLists turns QUENTOR_WITH_QT off when
# Qt 6 Widgets is missing. It uses libxcb directly for the window frames
# (libxcb1-dev comes with Qt's own development packages).
if(QUENTOR_WITH_QT)
  find_package(X11 REQUIRED)
  add_library(q_platform_qt STATIC
    dialog_controls.cpp
    dialog_font.cpp
    dialog_widget.cpp
    display_probe.cpp
    frame_metrics.cpp
    icon_image.cpp
    message_box.cpp
    popup_menu.cpp
    qt_backend.cpp
    qt_window.cpp
    state_report.cpp
    tray_icons.cpp
    x11_frame.cpp
  )
  target_include_directories(q_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(q_platform_qt PUBLIC QUENTOR_HAVE_QT_BACKEND=1)
  target_link_libraries(q_platform_qt PUBLIC q_platform_window Qt6::Widgets Threads::Threads ${CMAKE_DL_LIBS}
                        PRIVATE X11::xcb)
  set_target_properties(q_platform_qt PROPERTIES AUTOMOC ON)
endif()
