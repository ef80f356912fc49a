# The integrity stamp of the quentor executable.
quentor_add_test(app_integrity_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/integrity_test.cpp
  LIBS q_app_integrity)
