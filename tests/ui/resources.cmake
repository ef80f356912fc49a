# The monitor's resource tables and pictures.
quentor_add_test(ui_resources_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  LIBS q_ui_resources q_platform_window q_monitor_texts)
