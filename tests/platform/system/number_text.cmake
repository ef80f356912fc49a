# The one reading of numbers, ports and blanks.
quentor_add_test(platform_number_text_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_text_test.cpp
  LIBS q_platform_number_text)
