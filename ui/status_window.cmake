# q_ui_status: StatusWindow (all its files, those of the frame, tray and menu
# included), MonitorApp and the message routine.
add_library(q_ui_status STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_chips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_tray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_app.cpp)
target_include_directories(q_ui_status PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_ui_status PUBLIC
  q_monitor_cycle q_monitor_warnings q_monitor_alerts q_monitor_thread q_monitor_settings q_monitor_logfile
  q_sensors q_platform_window q_platform_mutex q_platform_ports q_platform_translate q_platform_thread
  q_ui_resources q_ui_tray q_ui_osinfo q_net)
