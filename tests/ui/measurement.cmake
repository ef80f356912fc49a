# The status window's measurement pass and warnings on the simulated board,
# driven through the headless backend.
quentor_add_test(ui_measurement_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_test.cpp
  LIBS q_ui_status q_sim)
quentor_add_test(ui_warnings_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warnings_test.cpp
  LIBS q_ui_status q_sim)
quentor_add_test(ui_chips_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chips_test.cpp
  LIBS q_ui_status q_sim q_test_udp_peer)
quentor_add_test(ui_save_failure_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_failure_test.cpp
  LIBS q_ui_status q_sim)
quentor_add_test(ui_first_start_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/first_start_test.cpp
  LIBS q_ui_status q_sim)
