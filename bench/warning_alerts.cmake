# alerts_bench: Google Benchmark of the window thread's cost of the warnings'
# alerts per measurement (filter, update without and with a change).
add_executable(alerts_bench ${CMAKE_CURRENT_LIST_DIR}/alerts_bench.cpp)
target_link_libraries(alerts_bench PRIVATE q_monitor_alerts benchmark::benchmark)
