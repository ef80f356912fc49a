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
  ${CMAKE_CURRENT_LIST_DIR}/install_hwmon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chip_families.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auto_wiring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/next_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/auto_board.cpp)
target_include_directories(q_hwmon PUBLIC ${PROJECT_SOURCE_DIR} ${QUENTOR_LIBSENSORS_INCLUDE})
target_link_libraries(q_hwmon PUBLIC q_sim q_sensors q_monitor_source q_monitor_texts
  q_platform_ports q_platform_number_text q_platform_regular_file q_platform_program_folder q_platform_translate
  ${QUENTOR_LIBSENSORS})

# The chip families of --board auto, one wiring file each, at the same place
# relative to the programs in the build tree and where they are installed
# (bin/../share/quentor/hwmon/auto), so that no path of the build machine is
# compiled in.
file(GLOB _quentor_families CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/examples/auto/*.wiring)
file(RELATIVE_PATH _quentor_families_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/quentor/hwmon/auto)
foreach(_family ${_quentor_families})
  get_filename_component(_name ${_family} NAME)
  configure_file(${_family}
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_quentor_families_from_bin}/${_name} COPYONLY)
endforeach()
target_compile_definitions(q_hwmon PRIVATE
  QUENTOR_FAMILIES_FROM_PROGRAM="${_quentor_families_from_bin}")
install(FILES ${_quentor_families} DESTINATION ${CMAKE_INSTALL_DATADIR}/quentor/hwmon/auto)

# The wiring example and its sensors.conf snippet (docs/hwmon.md).
install(FILES
  ${CMAKE_CURRENT_LIST_DIR}/examples/nct6775-k10temp.wiring
  ${CMAKE_CURRENT_LIST_DIR}/examples/nct6775-k10temp.conf
  DESTINATION share/quentor/hwmon)
