# The warning's ways to a person beyond the box: the warning command's runner
# with real processes, and whole monitors with a private session bus, a
# notification server of the tests' own and commands that hang.
quentor_add_test(alerts_warning_command_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warning_command_test.cpp
  LIBS q_monitor_alerts
  LABELS tsan)

# The tests' own notification server (tests/alerts/notification_server.cpp).
if(NOT QUENTOR_FUZZ AND BUILD_TESTING)
  add_executable(notification_server ${CMAKE_CURRENT_LIST_DIR}/notification_server.cpp)
  target_link_libraries(notification_server PRIVATE PkgConfig::LIBSYSTEMD)
  set_target_properties(notification_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
quentor_add_test(alerts_monitor_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_alerts_test.cpp
  LIBS q_sim q_monitor_warnings q_monitor_alerts q_test_udp_peer
  LABELS tsan)
if(TARGET alerts_monitor_test)
  add_dependencies(alerts_monitor_test quentor notification_server)
endif()
# The dashboard and the rules on a real Prometheus scraping a real quenexporter.
quentor_add_test(alerts_dashboard_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_test.cpp
  LIBS q_test_udp_peer PkgConfig::CPP_HTTPLIB)
if(TARGET alerts_dashboard_test)
  add_dependencies(alerts_dashboard_test quenexporter)
endif()
quentor_add_test(alerts_desktop_notifier_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_notifier_test.cpp
  LIBS q_monitor_alerts
  LABELS tsan)
if(TARGET alerts_desktop_notifier_test)
  add_dependencies(alerts_desktop_notifier_test notification_server)
endif()
