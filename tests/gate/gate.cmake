# quengate as whole processes: the gate as root on the simulated board,
# monitors as unprivileged users through it.
quentor_add_test(gate_access_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_access_test.cpp
  LIBS q_sim q_platform_ports)
if(TARGET gate_access_test)
  add_dependencies(gate_access_test quentor quengate)
endif()
quentor_add_test(gate_lock_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_lock_test.cpp
  LIBS q_sim)
if(TARGET gate_lock_test)
  add_dependencies(gate_lock_test quentor quengate)
endif()
quentor_add_test(gate_junk_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_junk_test.cpp
  LIBS q_sim)
if(TARGET gate_junk_test)
  add_dependencies(gate_junk_test quentor quengate)
endif()
