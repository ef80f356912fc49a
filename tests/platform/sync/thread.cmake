quentor_add_test(platform_thread_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_test.cpp
  LIBS q_platform_thread)
quentor_add_test(platform_priority_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/priority_test.cpp
  LIBS q_platform_thread)
