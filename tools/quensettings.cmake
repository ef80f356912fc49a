# quensettings: the monitor's settings as a start loads them from a profile.
add_executable(quensettings ${CMAKE_CURRENT_LIST_DIR}/quensettings.cpp)
target_link_libraries(quensettings PRIVATE q_monitor_settings q_command_line)
install(TARGETS quensettings RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
