# The message routine and the texts of the system.
quentor_add_test(ui_cp932_texts_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cp932_texts_test.cpp
  LIBS q_ui_resources q_monitor_texts)
quentor_add_test(ui_show_message_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_message_test.cpp
  LIBS q_ui_status q_sim)
# The window, menus and boxes in English, Japanese and C, on the catalogs of
# the build tree.
quentor_add_test(ui_languages_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/languages_test.cpp
  LIBS q_ui_status q_sim)
add_dependencies(ui_languages_test quentor_catalogs)
