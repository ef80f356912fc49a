quentor_add_test(platform_thread_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_test.cpp
  LIBS q_platform_thread)
quentor_add_test(platform_priority_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/priority_test.cpp
  LIBS q_platform_thread)

# Stopgap: quentor_add_test passes "unit;tsan" through gtest_discover_tests,
# which splits the list and loses the tsan label (and the time-out). Setting
# the labels from a directory test-include file, after discovery, keeps them.
if(NOT QUENTOR_FUZZ)
  set(_q_thread_labels ${CMAKE_CURRENT_BINARY_DIR}/platform_thread_labels.cmake)
  file(WRITE ${_q_thread_labels}
    "set_tests_properties(\${platform_thread_test_TESTS} \${platform_priority_test_TESTS}\n"
    "  PROPERTIES LABELS \"unit;tsan\" TIMEOUT 300)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_q_thread_labels})
endif()
