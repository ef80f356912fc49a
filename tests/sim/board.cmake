quentor_add_test(sim_scenario_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenario_test.cpp
  LIBS q_sim)
quentor_add_test(sim_board_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_test.cpp
  LIBS q_sim)
