# The monitor's UDP status server: wire definitions (lm_wire.h, header only),
# SOCKLIB over the directly linked socket library, UdpServerSocket, the pure
# dispatch, the access policy (address lists, rate limiter), the server
# thread and NetworkServer.
add_library(q_net STATIC
  ${CMAKE_CURRENT_LIST_DIR}/socklib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp_server_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_server.cpp)
target_include_directories(q_net PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_net PUBLIC q_net_access q_platform_wsock32 q_platform_thread q_version)

# The access policy (pure code, no sockets): address lists, the rate limiter,
# the policy's parser and the gate; also for its fuzz target.
add_library(q_net_access STATIC
  ${CMAKE_CURRENT_LIST_DIR}/address_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rate_limiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_policy.cpp)
target_include_directories(q_net_access PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_net_access PUBLIC q_platform_translate q_platform_number_text)

# The pure dispatch alone, for the fuzz target.
add_library(q_net_dispatch STATIC ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp)
target_include_directories(q_net_dispatch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_net_dispatch PRIVATE q_version)
