# System-wide named mutexes (robust process-shared pthread mutexes in shm_open
# segments) with Windows abandonment and lifetime.
add_library(q_platform_mutex STATIC ${CMAKE_CURRENT_LIST_DIR}/named_mutex.cpp)
target_include_directories(q_platform_mutex PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_mutex PUBLIC q_platform_last_error Threads::Threads rt)
