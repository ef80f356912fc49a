# LOGFILE: the history log, exported by the monitor with default visibility.
add_library(q_monitor_logfile STATIC ${CMAKE_CURRENT_LIST_DIR}/logfile.cpp)
target_include_directories(q_monitor_logfile PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_monitor_logfile PRIVATE q_platform_regular_file)
