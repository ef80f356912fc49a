# The hwmon backend: its unit conversions and wiring file (unit), and the
# backend on a sysfs faked with umockdev (system: the test programs run under
# libumockdev-preload, in this process and in the quentor processes they start).
quentor_add_test(hwmon_units_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel_units_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wiring_file_test.cpp
  LIBS q_hwmon)

# The sanitizer runtimes must come first in a process, which the umockdev
# preload does not allow: those builds have the unit tests only.
if(NOT QUENTOR_SANITIZE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
  add_library(q_test_hwmon_testbed STATIC
    ${CMAKE_CURRENT_LIST_DIR}/hwmon_testbed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/under_umockdev.cpp)
  target_include_directories(q_test_hwmon_testbed PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(q_test_hwmon_testbed PRIVATE QUENTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(q_test_hwmon_testbed PUBLIC PkgConfig::UMOCKDEV)

  # The constructor that starts the program under the preload lives in an object
  # file no symbol refers to: link the whole archive.
  quentor_add_test(hwmon_read_test TIER system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hwmon_read_test.cpp
    LIBS q_hwmon q_sensors "$<LINK_LIBRARY:WHOLE_ARCHIVE,q_test_hwmon_testbed>")
  quentor_add_test(hwmon_monitor_test TIER system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hwmon_monitor_test.cpp
    LIBS q_sim q_test_udp_peer "$<LINK_LIBRARY:WHOLE_ARCHIVE,q_test_hwmon_testbed>")
  if(TARGET hwmon_monitor_test)
    add_dependencies(hwmon_monitor_test quentor)
  endif()
  quentor_add_test(hwmon_auto_test TIER system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hwmon_auto_test.cpp
    LIBS q_sim q_platform_ports "$<LINK_LIBRARY:WHOLE_ARCHIVE,q_test_hwmon_testbed>")
  if(TARGET hwmon_auto_test)
    add_dependencies(hwmon_auto_test quentor quengate)
  endif()
endif()
