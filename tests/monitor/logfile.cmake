quentor_add_test(logfile_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/logfile_test.cpp
  LIBS q_monitor_logfile)
