# The message catalogs' lookup of every text a person reads.
add_library(q_platform_translate STATIC ${CMAKE_CURRENT_LIST_DIR}/translate.cpp)
target_include_directories(q_platform_translate PUBLIC ${PROJECT_SOURCE_DIR})
