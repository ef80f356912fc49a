quentor_add_test(net_dispatch_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
  LIBS q_net_dispatch)
