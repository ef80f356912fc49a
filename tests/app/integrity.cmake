# The integrity stamp of the quentor executable.
quentor_add_test(ui_integrity_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/integrity_test.cpp
  LIBS q_ui_integrity)
