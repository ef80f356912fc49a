# The service control manager stand-in: service database, records, image paths
# under the system root.
add_library(q_platform_scm STATIC service_manager.cpp service_record.cpp system_path.cpp
  driver_host.cpp)
target_include_directories(q_platform_scm PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_scm PUBLIC q_platform_last_error q_platform_number_text)

# QUENTOR's driver on Linux: the gate, started and stopped for real.
add_library(q_platform_gate_host STATIC gate_driver_host.cpp quiet_run.cpp systemd_unit.cpp)
target_link_libraries(q_platform_gate_host PUBLIC q_platform_scm q_platform_ports
  q_platform_program_folder q_platform_translate q_platform_number_text)
