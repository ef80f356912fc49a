# Port bus (ReadPortByte/WritePortByte), the /dev/port backend and the \\.\
# device namespace with its $QUENGATE probe.
add_library(q_platform_ports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/port_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dev_port_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_namespace.cpp)
target_include_directories(q_platform_ports PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_ports PUBLIC q_platform_last_error Threads::Threads)
