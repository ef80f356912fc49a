# q_command_line: getopt_long, --help, --version and the bad-usage message for
# every program (quentor, quenctl, quensim, quensettings, queninst).
add_library(q_command_line STATIC ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp)
target_include_directories(q_command_line PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_command_line PUBLIC q_version q_platform_translate)
