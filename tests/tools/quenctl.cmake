quentor_add_test(quenctl_json_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quenctl_json_test.cpp
  LIBS q_quenctl_json)
