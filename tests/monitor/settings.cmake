quentor_add_test(settings_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS q_monitor_settings)
target_include_directories(settings_test PRIVATE ${PROJECT_SOURCE_DIR})

quentor_add_test(settings_reload_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_reload_test.cpp
  LIBS q_monitor_settings)
target_include_directories(settings_reload_test PRIVATE ${PROJECT_SOURCE_DIR})

quentor_add_test(settings_threads_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_threads_test.cpp
  LIBS q_monitor_settings
  LABELS tsan)
target_include_directories(settings_threads_test PRIVATE ${PROJECT_SOURCE_DIR})
