# --board hwmon: the kernel's hwmon drivers through libsensors. The default
# wiring puts the lm78/lm75 values back into sim/'s register models behind the
# port bus; a wiring file feeds the measurement cycle's reading source.
find_library(QUENTOR_LIBSENSORS sensors REQUIRED)
find_path(QUENTOR_LIBSENSORS_INCLUDE sensors/sensors.h REQUIRED)

add_library(q_hwmon STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sensors_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wired_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wiring_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wiring_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wired_readings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_hwmon.cpp)
target_include_directories(q_hwmon PUBLIC ${PROJECT_SOURCE_DIR} ${QUENTOR_LIBSENSORS_INCLUDE})
target_link_libraries(q_hwmon PUBLIC q_sim q_monitor_source q_monitor_texts q_platform_ports
  q_platform_number_text q_platform_regular_file ${QUENTOR_LIBSENSORS})

# The wiring example and its sensors.conf snippet (docs/hwmon.md).
install(FILES
  ${CMAKE_CURRENT_LIST_DIR}/examples/nct6775-k10temp.wiring
  ${CMAKE_CURRENT_LIST_DIR}/examples/nct6775-k10temp.conf
  DESTINATION share/quentor/hwmon)
