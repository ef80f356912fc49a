# quentor's command line.
quentor_add_test(quentor_options_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quentor_options_test.cpp
  LIBS q_app_program)
