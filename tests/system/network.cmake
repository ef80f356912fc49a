# The status service of whole quentor processes, and quenctl as users run it.
quentor_add_test(system_network_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_test.cpp
  LIBS q_sim q_test_udp_peer)
if(TARGET system_network_test)
  add_dependencies(system_network_test quentor quenctl)
endif()
