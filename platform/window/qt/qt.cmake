# The Qt 6 Widgets backend of the window system (platform/window/qt/), only in
# builds with Qt (the root CMakeLists turns QUENTOR_WITH_QT off when Qt 6
# Widgets is missing). It uses libxcb directly for the window frames
# (libxcb1-dev comes with Qt's own development packages). Three targets:
#   q_platform_qt_loader  no Qt: the display probe and the loader of the module
#   q_platform_qt         the backend, static, for the window tests
#   quentor_qt            the backend as the module libquentor-qt.so that
#                         quentor loads when it opens a window; built beside
#                         the programs. Its window-system calls resolve to the
#                         program's (quentor links the window system whole).
if(QUENTOR_WITH_QT)
  find_package(X11 REQUIRED)
  add_library(q_platform_qt_loader STATIC display_probe.cpp qt_module.cpp)
  target_include_directories(q_platform_qt_loader PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(q_platform_qt_loader PUBLIC QUENTOR_HAVE_QT_BACKEND=1)
  target_link_libraries(q_platform_qt_loader PUBLIC q_platform_window q_platform_program_folder
    ${CMAKE_DL_LIBS})

  add_library(q_platform_qt_obj OBJECT
    dialog_controls.cpp
    dialog_font.cpp
    dialog_widget.cpp
    frame_metrics.cpp
    icon_image.cpp
    message_box.cpp
    popup_menu.cpp
    qt_backend.cpp
    qt_window.cpp
    state_report.cpp
    tray_icons.cpp
    work_area.cpp
    x11_frame.cpp
  )
  target_include_directories(q_platform_qt_obj PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(q_platform_qt_obj PUBLIC Qt6::Widgets PRIVATE X11::xcb)
  set_target_properties(q_platform_qt_obj PROPERTIES AUTOMOC ON)

  add_library(q_platform_qt STATIC $<TARGET_OBJECTS:q_platform_qt_obj>)
  target_include_directories(q_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(q_platform_qt PUBLIC q_platform_qt_loader q_platform_window Qt6::Widgets
                        Threads::Threads ${CMAKE_DL_LIBS} PRIVATE X11::xcb)

  add_library(quentor_qt MODULE module_entry.cpp $<TARGET_OBJECTS:q_platform_qt_obj>)
  target_include_directories(quentor_qt PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(quentor_qt PRIVATE Qt6::Widgets X11::xcb Threads::Threads)
  set_target_properties(quentor_qt PROPERTIES OUTPUT_NAME quentor-qt
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  install(TARGETS quentor_qt LIBRARY DESTINATION lib/quentor)
endif()
