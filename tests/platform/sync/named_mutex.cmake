quentor_add_test(platform_named_mutex_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/named_mutex_test.cpp
  LIBS q_platform_mutex)
quentor_add_test(platform_named_mutex_process_test TIER system LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/named_mutex_process_test.cpp
  LIBS q_platform_mutex)
