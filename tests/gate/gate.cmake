# quengate as whole processes: the gate as root on the simulated board,
# monitors as unprivileged users through it.
foreach(_gate_test gate_access_test gate_lock_test gate_junk_test gate_lost_test gate_folder_test)
  quentor_add_test(${_gate_test} TIER system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_gate_test}.cpp
    LIBS q_sim q_platform_ports q_test_udp_peer)
  if(TARGET ${_gate_test})
    add_dependencies(${_gate_test} quentor quengate)
  endif()
endforeach()

quentor_add_test(gate_parts_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_parts_test.cpp
  LIBS q_gate
  LABELS tsan)  # the lock between connection threads
quentor_add_test(gate_files_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_files_test.cpp
  LIBS q_platform_ports)
if(TARGET gate_files_test)
  add_dependencies(gate_files_test quengate)
endif()
# The shipped configuration template against the parser's keys and defaults.
quentor_add_test(gate_template_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_template_test.cpp
  LIBS q_gate)
quentor_add_test(gate_filter_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gate_filter_test.cpp
  LIBS q_gate)
