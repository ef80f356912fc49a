# The main icon's animation: the pure choice of picture, the icon wrappers and
# the animation steps of the status window.
quentor_add_test(ui_animation_choice_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_choice_test.cpp
  LIBS q_ui_tray)

quentor_add_test(ui_tray_icon_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_icon_test.cpp
  LIBS q_ui_tray q_ui_resources)
