# Numbers, ports and blanks in texts: the one reading for every program.
add_library(q_platform_number_text STATIC ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp)
target_include_directories(q_platform_number_text PUBLIC ${PROJECT_SOURCE_DIR})
