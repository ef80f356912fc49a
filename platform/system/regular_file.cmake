# Reading and appending files that must be regular files, without blocking.
add_library(q_platform_regular_file STATIC ${CMAKE_CURRENT_LIST_DIR}/regular_file.cpp)
target_include_directories(q_platform_regular_file PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_regular_file PUBLIC q_platform_translate)
