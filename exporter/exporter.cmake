# quenexporter: the readings of many monitors for Prometheus, asked over their
# UDP protocol and served over HTTP by cpp-httplib (Debian's libcpp-httplib-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)

# Everything but the HTTP side and the entry point, for the unit tests.
add_library(q_exporter STATIC
  ${CMAKE_CURRENT_LIST_DIR}/target_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metrics_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exporter_options.cpp)
target_include_directories(q_exporter PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_exporter PUBLIC q_version q_command_line q_platform_number_text q_platform_translate)

# The prober speaks the monitors' wire protocol itself (net/lm_wire.h), many
# targets through a few sockets; see docs/exporter.md.
add_library(q_exporter_prober STATIC
  ${CMAKE_CURRENT_LIST_DIR}/target_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_round.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prober.cpp)
target_link_libraries(q_exporter_prober PUBLIC q_exporter Threads::Threads)

add_library(q_exporter_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connection_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arrived_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listen_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_front.cpp)
target_include_directories(q_exporter_http PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_exporter_http PUBLIC PkgConfig::CPP_HTTPLIB Threads::Threads)

add_executable(quenexporter ${CMAKE_CURRENT_LIST_DIR}/quenexporter_main.cpp)
target_link_libraries(quenexporter PRIVATE q_exporter q_exporter_prober q_exporter_http q_command_line q_platform_translate)

include(GNUInstallDirs)
install(TARGETS quenexporter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
