# quengraph: the readings of a monitor over time. The data side (history log,
# own record, decimation, span figures, options, the poller) is plain C++ for
# the unit tests; the window and the rendering are Qt 6 with Qt Charts.
add_library(q_graph_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/reading_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/span_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thresholds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graph_options.cpp)
target_include_directories(q_graph_data PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_graph_data PUBLIC
  q_platform_regular_file q_platform_translate q_platform_profile q_monitor_settings q_command_line)

add_library(q_graph_poller STATIC ${CMAKE_CURRENT_LIST_DIR}/monitor_poller.cpp)
target_link_libraries(q_graph_poller PUBLIC q_graph_data quenlink Threads::Threads)

if(QUENTOR_WITH_QT)
  find_package(Qt6 COMPONENTS Charts Svg QUIET)
endif()
if(QUENTOR_WITH_QT AND Qt6Charts_FOUND AND Qt6Svg_FOUND)
  # The window, its charts and the pictures, for the program and the benchmark.
  add_library(q_graph_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/qt/time_chart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/graph_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/state_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/render_file.cpp)
  set_target_properties(q_graph_qt PROPERTIES AUTOMOC ON)
  target_link_libraries(q_graph_qt PUBLIC q_graph_poller Qt6::Widgets Qt6::Charts Qt6::Svg)
  add_executable(quengraph ${CMAKE_CURRENT_LIST_DIR}/quengraph_main.cpp)
  find_package(X11 REQUIRED)  # libxcb: is there a display for the window?
  target_link_libraries(quengraph PRIVATE q_graph_qt X11::xcb)
  install(TARGETS quengraph RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
elseif(QUENTOR_WITH_QT)
  message(STATUS "Qt 6 Charts or Svg not found (qt6-charts-dev, qt6-svg-dev): quengraph not built")
endif()
