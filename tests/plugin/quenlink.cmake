# The plug-in as hosts use it: linked, against fake monitors on loopback.
quentor_add_test(quenlink_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quenlink_test.cpp
  LIBS quenlink q_test_udp_peer
  LABELS tsan)
quentor_add_test(quenlink_udpcsock_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/udpc_sock_test.cpp
  LIBS q_plugin)
