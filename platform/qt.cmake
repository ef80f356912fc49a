# q_platform_qt: the Qt 6 Widgets backend of the window system (platform/qt/).
# Only in builds with Qt; the root CMakeLists turns QUENTOR_WITH_QT off when
# Qt 6 Widgets is missing.
if(QUENTOR_WITH_QT)
  add_library(q_platform_qt STATIC
    qt/qt_backend.cpp
    qt/display_probe.cpp
  )
  target_include_directories(q_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(q_platform_qt PUBLIC QUENTOR_HAVE_QT_BACKEND=1)
  target_link_libraries(q_platform_qt PUBLIC Qt6::Widgets Threads::Threads ${CMAKE_DL_LIBS})
  set_target_properties(q_platform_qt PROPERTIES AUTOMOC ON)
endif()
