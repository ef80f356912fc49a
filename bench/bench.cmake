# Benchmarks (built with -DQUENTOR_BENCH=ON; bench/run.sh runs them all):
#   udp_load                 closed-loop Get load over loopback, raw or through libquenlink
#   baseline_server          the floor of the answer path: the same socket calls, fixed reply
#   flood_share              an allowed client's share of answers under a flood (NetworkRate)
#   gate_cycle_bench         the measurement cycle through quengate against direct access
#   measurement_cycle_bench  Google Benchmark of StatusWindow::RunMeasurementCycle on the
#                            simulated board and of one port operation on its bus
#   access_gate_bench        Google Benchmark of the server's access checks (RequestGate)
#   alerts_bench             Google Benchmark of the warnings' alerts per measurement
#                            (bench/warning_alerts.cmake)
find_package(benchmark REQUIRED)

add_library(q_bench_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/latency_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/closed_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_get_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp_drops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_folder.cpp)
target_include_directories(q_bench_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_bench_support PUBLIC Threads::Threads)

add_executable(udp_load
  ${CMAKE_CURRENT_LIST_DIR}/udp_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quenlink_get_client.cpp)
target_link_libraries(udp_load PRIVATE q_bench_support quenlink)

# flood_share: what an allowed client gets while one source or forged ones flood.
add_executable(flood_share ${CMAKE_CURRENT_LIST_DIR}/flood_share.cpp)
target_link_libraries(flood_share PRIVATE q_bench_support)

add_executable(baseline_server ${CMAKE_CURRENT_LIST_DIR}/baseline_server.cpp)
target_link_libraries(baseline_server PRIVATE q_platform_wsock32)

add_executable(measurement_cycle_bench ${CMAKE_CURRENT_LIST_DIR}/measurement_cycle_bench.cpp)
target_compile_definitions(measurement_cycle_bench PRIVATE
  QUENTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(measurement_cycle_bench PRIVATE
  q_bench_support q_ui_status q_sim q_sensors benchmark::benchmark)

add_executable(access_gate_bench ${CMAKE_CURRENT_LIST_DIR}/access_gate_bench.cpp)
target_link_libraries(access_gate_bench PRIVATE q_net_access benchmark::benchmark)

# gate_cycle_bench: the measurement cycle through quengate against direct
# access to the simulated board (CPU of monitor and gate, wall time).
add_executable(gate_cycle_bench ${CMAKE_CURRENT_LIST_DIR}/gate_cycle_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/null_gate.cpp)
target_link_libraries(gate_cycle_bench PRIVATE
  q_bench_support q_monitor_cycle q_monitor_settings q_monitor_logfile q_sensors q_sim
  q_platform_program_folder)
add_dependencies(gate_cycle_bench quengate)
