quentor_add_test(settings_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS q_monitor_settings)

quentor_add_test(settings_reload_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_reload_test.cpp
  LIBS q_monitor_settings)

quentor_add_test(settings_threads_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_threads_test.cpp
  LIBS q_monitor_settings
  LABELS tsan)
