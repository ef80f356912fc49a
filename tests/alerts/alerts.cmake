# The warning's ways to a person beyond the box: the warning command's runner
# with real processes, and whole monitors with a private session bus, a
# notification server of the tests' own and commands that hang.
quentor_add_test(alerts_warning_command_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/warning_command_test.cpp
  LIBS q_monitor_alerts
  LABELS tsan)
