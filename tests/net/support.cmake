# The tests' plain UDP endpoint (tests/net/udp_peer.*), shared by the server,
# plug-in and system tests.
if(NOT QUENTOR_FUZZ)
  add_library(q_test_udp_peer STATIC ${CMAKE_CURRENT_LIST_DIR}/udp_peer.cpp)
  target_include_directories(q_test_udp_peer PUBLIC ${PROJECT_SOURCE_DIR})
endif()
