# quenctl: the command-line host of libquenlink.so.
# Its JSON forms, for the program and its unit test.
add_library(q_quenctl_json STATIC ${CMAKE_CURRENT_LIST_DIR}/quenctl_json.cpp)
target_include_directories(q_quenctl_json PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(quenctl ${CMAKE_CURRENT_LIST_DIR}/quenctl.cpp)
target_link_libraries(quenctl PRIVATE quenlink q_command_line q_quenctl_json q_platform_number_text)
install(TARGETS quenctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
