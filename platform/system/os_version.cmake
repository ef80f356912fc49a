# GetVersionExA stand-in (uname) with an injectable query for tests.
add_library(q_platform_osversion STATIC ${CMAKE_CURRENT_LIST_DIR}/os_version.cpp)
target_include_directories(q_platform_osversion PUBLIC ${PROJECT_SOURCE_DIR})
