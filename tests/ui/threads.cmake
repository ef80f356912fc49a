# The status window's threads: pause and resume, prompt stop, serialised calls.
quentor_add_test(ui_threads_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp
  LIBS q_ui_status q_sim
  LABELS tsan)
