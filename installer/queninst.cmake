# queninst: the driver service installer.
add_executable(queninst queninst.cpp)
target_link_libraries(queninst PRIVATE q_platform_service_device q_platform_gate_host q_command_line
  q_platform_translate)
add_dependencies(queninst quengate)  # the driver it starts
# An administrator's command (section 8 of the manual), but not a daemon:
# /usr/bin, where the README and the man page call it.
install(TARGETS queninst RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
