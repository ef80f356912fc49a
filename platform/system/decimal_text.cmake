# The one rule for decimal numbers in texts that other programs read too.
add_library(q_platform_decimal_text STATIC ${CMAKE_CURRENT_LIST_DIR}/decimal_text.cpp)
target_include_directories(q_platform_decimal_text PUBLIC ${PROJECT_SOURCE_DIR})
