# The status window and the quentor program.
#
# q_ui_status: StatusWindow (all its files, those of the frame, tray and menu
# included), MonitorApp, the message routine, the integrity check.
add_library(q_ui_integrity STATIC ${CMAKE_CURRENT_LIST_DIR}/integrity_stamp.cpp)
target_include_directories(q_ui_integrity PUBLIC ${PROJECT_SOURCE_DIR})

add_library(q_ui_status STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window_startup.cpp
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
  q_monitor_cycle q_monitor_warnings q_monitor_thread q_monitor_settings q_monitor_logfile
  q_sensors q_platform_window q_platform_mutex q_platform_ports q_platform_thread
  q_ui_resources q_ui_tray q_ui_osinfo q_net)

add_library(q_ui_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/quentor_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exit_signals.cpp)
target_include_directories(q_ui_program PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_ui_program PUBLIC Threads::Threads)

# The post-build step that stamps quentor with the checksum of its own file.
add_executable(quentor_stamp ${CMAKE_CURRENT_LIST_DIR}/integrity_stamp_tool.cpp)
target_link_libraries(quentor_stamp PRIVATE q_ui_integrity)

add_executable(quentor ${CMAKE_CURRENT_LIST_DIR}/quentor_main.cpp)
target_link_libraries(quentor PRIVATE q_ui_status q_ui_program q_ui_integrity q_sim)
if(TARGET q_platform_qt)
  target_link_libraries(quentor PRIVATE q_platform_qt)
endif()
# The monitor exports LOGFILE: its symbols stay in the dynamic symbol table.
set_target_properties(quentor PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(quentor quentor_stamp)
add_custom_command(TARGET quentor POST_BUILD
  COMMAND quentor_stamp $<TARGET_FILE:quentor>
  COMMENT "Stamping quentor with the checksum of its file")
