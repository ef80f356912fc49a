quentor_add_test(service_manager_test TIER unit
  SOURCES service_manager_test.cpp service_record_test.cpp system_path_test.cpp
  LIBS q_platform_scm)

quentor_add_test(systemd_unit_test TIER unit
  SOURCES systemd_unit_test.cpp
  LIBS q_platform_gate_host)
