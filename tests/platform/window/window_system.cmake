quentor_add_test(platform_window_system_test TIER unit LABELS tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_system_test.cpp
  LIBS q_platform_window)
quentor_add_test(platform_resources_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  LIBS q_platform_window)
quentor_add_test(platform_text_room_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_room_test.cpp
  LIBS q_platform_window)
