# The monitoring engine's components that the status window owns: the display
# texts and their formats, the warnings, the NetworkData snapshot, the
# measurement cycle and the measurement thread's body.
add_library(q_monitor_texts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/display_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_format.cpp)
target_include_directories(q_monitor_texts PUBLIC ${PROJECT_SOURCE_DIR})

add_library(q_monitor_warnings STATIC ${CMAKE_CURRENT_LIST_DIR}/warnings.cpp)
target_link_libraries(q_monitor_warnings PUBLIC q_monitor_texts)

add_library(q_monitor_thread STATIC ${CMAKE_CURRENT_LIST_DIR}/measurement_thread.cpp)
target_link_libraries(q_monitor_thread PUBLIC q_monitor_settings q_platform_thread)
