# quengate, the port-access service: its parts in a library (for the tests
# and the fuzz target of the request parser), and the program.
include(GNUInstallDirs)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
add_library(q_gate STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gate_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ioports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allow_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_arbiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peer_credentials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confinement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service_user.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syscall_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keeper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gate_options.cpp)
target_include_directories(q_gate PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_gate PUBLIC q_sim q_command_line q_platform_number_text Threads::Threads
                                    PkgConfig::SECCOMP)

add_executable(quengate ${CMAKE_CURRENT_LIST_DIR}/quengate_main.cpp)
target_link_libraries(quengate PRIVATE q_gate)
install(TARGETS quengate RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
