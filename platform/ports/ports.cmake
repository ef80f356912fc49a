# Port bus (ReadPortByte/WritePortByte), the /dev/port and quengate backends
# (chosen by InstallHardwarePortBus) and the \\.\
# device namespace with its $QUENGATE probe.
add_library(q_platform_ports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/port_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dev_port_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_namespace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_port_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hardware_port_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_access_problem.cpp)
target_include_directories(q_platform_ports PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_ports PUBLIC q_platform_last_error q_platform_translate
                      Threads::Threads)
