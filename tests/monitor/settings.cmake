quentor_add_test(settings_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS q_monitor_settings)
target_include_directories(settings_test PRIVATE ${PROJECT_SOURCE_DIR})
