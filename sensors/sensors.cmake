# The sensor chip drivers: SensorModule, Lm78Sensor, Lm75Sensor, SmbusLock.
# The register maps (regs/*.h) are header-only and shared with sim/.
add_library(q_sensors STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sensor_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lm78_sensor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lm75_sensor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smbus_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smbus_lock_handle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smbus_random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensor_sleep.cpp)
target_include_directories(q_sensors PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_sensors PUBLIC q_platform_ports q_platform_mutex q_platform_thread)
