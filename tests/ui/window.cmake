# The status window's frame, the animation of its icon and the menu of the
# icons, on the simulated board through the headless backend.
quentor_add_test(ui_window_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS q_ui_status q_sim)

quentor_add_test(ui_animation_window_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_window_test.cpp
  LIBS q_ui_status q_sim
  LABELS tsan)

quentor_add_test(ui_menu_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
  LIBS q_ui_status q_sim)
