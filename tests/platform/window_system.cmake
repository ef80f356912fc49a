quentor_add_test(platform_window_system_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_system_test.cpp
  LIBS q_platform_window)
quentor_add_test(platform_resources_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  LIBS q_platform_window)

# See tests/platform/thread.cmake: labels set after discovery keep "tsan".
if(NOT QUENTOR_FUZZ)
  set(_q_window_labels ${CMAKE_CURRENT_BINARY_DIR}/platform_window_labels.cmake)
  file(WRITE ${_q_window_labels}
    "set_tests_properties(\${platform_window_system_test_TESTS}\n"
    "  PROPERTIES LABELS \"unit;tsan\" TIMEOUT 300)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_q_window_labels})
endif()
