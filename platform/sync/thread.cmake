# Threads, cooperative suspension and priorities (nice values, SCHED_IDLE).
add_library(q_platform_thread STATIC
  ${CMAKE_CURRENT_LIST_DIR}/thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/priority.cpp)
target_include_directories(q_platform_thread PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_thread PUBLIC Threads::Threads)
