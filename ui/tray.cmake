# q_ui_tray: the notification-area icon wrappers (TrayIcon, AnimatedTrayIcon)
# and the animation's choice of picture.
add_library(q_ui_tray STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tray_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animated_tray_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animation_choice.cpp)
target_include_directories(q_ui_tray PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_ui_tray PUBLIC q_platform_window q_platform_thread q_monitor_texts)
