# The measurement pass with a reading source in the place of the chips, and on
# a bus whose SMBus the kernel serialises.
quentor_add_test(ui_measurement_source_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_source_test.cpp
  LIBS q_ui_status q_sim q_monitor_source)
