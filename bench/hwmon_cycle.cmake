# hwmon_cycle_bench: CPU per measurement cycle on the hwmon backend (default
# wiring and a wiring file) next to direct access to the simulated board; runs
# under umockdev-run with the fixtures of tests/hwmon/fixtures (bench/run.sh).
add_executable(hwmon_cycle_bench ${CMAKE_CURRENT_LIST_DIR}/hwmon_cycle_bench.cpp)
target_compile_definitions(hwmon_cycle_bench PRIVATE QUENTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(hwmon_cycle_bench PRIVATE
  q_bench_support q_hwmon q_monitor_cycle q_monitor_settings q_sim q_sensors benchmark::benchmark)
