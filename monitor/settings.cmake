# The settings record, its key table and Load/Save/ReloadSettings.
add_library(q_monitor_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/profile_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_reload.cpp)
target_include_directories(q_monitor_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_monitor_settings PUBLIC q_platform_profile q_platform_translate
                      q_monitor_logfile q_sensors)
