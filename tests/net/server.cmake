quentor_add_test(net_server_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_test.cpp
  LIBS q_net q_test_udp_peer
  LABELS tsan)
quentor_add_test(net_udp_server_socket_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/udp_server_socket_test.cpp
  LIBS q_net q_test_udp_peer)
