quentor_add_test(net_access_policy_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/access_policy_test.cpp
  LIBS q_net_access)
