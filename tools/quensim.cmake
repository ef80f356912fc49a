# quensim: reads and changes the simulated board of a scenario file.
add_executable(quensim ${CMAKE_CURRENT_LIST_DIR}/quensim.cpp)
target_link_libraries(quensim PRIVATE q_sim q_command_line)
install(TARGETS quensim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
