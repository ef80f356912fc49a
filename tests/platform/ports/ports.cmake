quentor_add_test(platform_ports_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/port_bus_test.cpp
  LIBS q_platform_ports)
