# q_platform_qt: the Qt 6 Widgets backend of the window system (platform/qt/).
# Only in builds with Qt; the root CMakeLists turns QUENTOR_WITH_QT off when
# Qt 6 Widgets is missing. It uses libxcb directly for the window frames
# (libxcb1-dev comes with Qt's own development packages).
if(QUENTOR_WITH_QT)
  find_package(X11 REQUIRED)
  add_library(q_platform_qt STATIC
    qt/dialog_controls.cpp
    qt/dialog_font.cpp
    qt/dialog_widget.cpp
    qt/display_probe.cpp
    qt/frame_metrics.cpp
    qt/icon_image.cpp
    qt/message_box.cpp
    qt/popup_menu.cpp
    qt/qt_backend.cpp
    qt/qt_window.cpp
    qt/state_report.cpp
    qt/tray_icons.cpp
    qt/x11_frame.cpp
  )
  target_include_directories(q_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(q_platform_qt PUBLIC QUENTOR_HAVE_QT_BACKEND=1)
  target_link_libraries(q_platform_qt PUBLIC q_platform_window Qt6::Widgets Threads::Threads ${CMAKE_DL_LIBS}
                        PRIVATE X11::xcb)
  set_target_properties(q_platform_qt PROPERTIES AUTOMOC ON)
endif()
