# The monitoring engine's components that the status window owns: the display
# texts and their formats, the warnings, the NetworkData snapshot, the
# measurement cycle and the measurement thread's body.
add_library(q_monitor_texts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/display_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_format.cpp)
target_include_directories(q_monitor_texts PUBLIC ${PROJECT_SOURCE_DIR})

add_library(q_monitor_warnings STATIC ${CMAKE_CURRENT_LIST_DIR}/warnings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warning_throttle.cpp)
target_link_libraries(q_monitor_warnings PUBLIC q_monitor_texts)

add_library(q_monitor_snapshot STATIC ${CMAKE_CURRENT_LIST_DIR}/network_snapshot.cpp)
# LMDATA comes from the header-only wire definitions (net/lm_wire.h).
target_link_libraries(q_monitor_snapshot PUBLIC q_monitor_texts)

# The process-wide source of field values that replaces the chip drivers
# (monitor/reading_source.h); the hwmon backend implements it.
add_library(q_monitor_source STATIC ${CMAKE_CURRENT_LIST_DIR}/reading_source.cpp)
target_include_directories(q_monitor_source PUBLIC ${PROJECT_SOURCE_DIR})

add_library(q_monitor_cycle STATIC ${CMAKE_CURRENT_LIST_DIR}/measurement_cycle.cpp)
target_link_libraries(q_monitor_cycle PUBLIC
  q_monitor_texts q_monitor_snapshot q_monitor_settings q_monitor_logfile
  q_monitor_source q_sensors q_platform_translate)

add_library(q_monitor_thread STATIC ${CMAKE_CURRENT_LIST_DIR}/measurement_thread.cpp)
target_link_libraries(q_monitor_thread PUBLIC q_monitor_settings q_platform_thread)
