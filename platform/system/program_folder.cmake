# The folder of the running program.
add_library(q_platform_program_folder STATIC ${CMAKE_CURRENT_LIST_DIR}/program_folder.cpp)
target_include_directories(q_platform_program_folder PUBLIC ${PROJECT_SOURCE_DIR})
