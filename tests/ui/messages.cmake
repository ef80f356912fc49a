# The message routine and the texts of the system.
quentor_add_test(ui_cp932_texts_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cp932_texts_test.cpp
  LIBS q_ui_resources q_monitor_texts)
