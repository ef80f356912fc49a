# Pure components of the monitoring engine.
quentor_add_test(monitor_text_format_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_format_test.cpp
  LIBS q_monitor_texts)
quentor_add_test(monitor_warnings_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warnings_test.cpp
  LIBS q_monitor_warnings)
quentor_add_test(monitor_warning_throttle_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warning_throttle_test.cpp
  LIBS q_monitor_warnings)
quentor_add_test(monitor_measurement_thread_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_thread_test.cpp
  LIBS q_monitor_thread
  LABELS tsan)
quentor_add_test(monitor_network_snapshot_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_snapshot_test.cpp
  LIBS q_monitor_snapshot
  LABELS tsan)
quentor_add_test(monitor_warning_filter_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warning_filter_test.cpp
  LIBS q_monitor_warnings)
quentor_add_test(monitor_alert_rules_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alert_rules_test.cpp
  LIBS q_monitor_alerts)
