# quenctl: the command-line host of libquenlink.so.
add_executable(quenctl ${CMAKE_CURRENT_LIST_DIR}/quenctl.cpp ${CMAKE_CURRENT_LIST_DIR}/quenctl_json.cpp)
target_include_directories(quenctl PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(quenctl PRIVATE quenlink q_command_line)
install(TARGETS quenctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
