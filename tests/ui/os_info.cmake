quentor_add_test(os_info_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/os_info_test.cpp
  LIBS q_ui_osinfo)
