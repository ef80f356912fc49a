# queninst: the driver service installer.
add_executable(queninst queninst.cpp)
target_link_libraries(queninst PRIVATE q_platform_service_device q_platform_gate_host)
add_dependencies(queninst quengate)  # the driver it starts
