quentor_add_test(sensors_unit_test TIER unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sensor_module_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lm78_sensor_test.cpp
  LIBS q_sensors q_sim)
quentor_add_test(sensors_smbus_lock_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smbus_lock_test.cpp
  LIBS q_sensors)
quentor_add_test(sensors_board_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_drivers_test.cpp
  LIBS q_sensors q_sim)
quentor_add_test(sensors_smbus_process_test TIER sim LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smbus_process_test.cpp
  LIBS q_sensors q_sim)
