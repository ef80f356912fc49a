# The quentor program: its entry point, command line, exit signals and the
# integrity self-check of its own file.
add_library(q_app_integrity STATIC ${CMAKE_CURRENT_LIST_DIR}/integrity_stamp.cpp)
target_include_directories(q_app_integrity PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_app_integrity PUBLIC q_platform_translate)

add_library(q_app_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/quentor_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exit_signals.cpp)
target_include_directories(q_app_program PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_app_program PUBLIC Threads::Threads q_command_line q_platform_number_text q_platform_translate)

# The post-build step that stamps quentor with the checksum of its own file.
add_executable(quentor_stamp ${CMAKE_CURRENT_LIST_DIR}/integrity_stamp_tool.cpp)
target_link_libraries(quentor_stamp PRIVATE q_app_integrity)

add_executable(quentor ${CMAKE_CURRENT_LIST_DIR}/quentor_main.cpp)
target_link_libraries(quentor PRIVATE q_ui_status q_app_program q_app_integrity q_sim q_hwmon)
if(TARGET quentor_qt)
  # The Qt backend is the module libquentor-qt.so, loaded only for a window;
  # its calls into the window system bind to this program's copy, so the
  # program carries the window system whole.
  target_link_libraries(quentor PRIVATE q_platform_qt_loader)
  target_link_options(quentor PRIVATE
    "LINKER:--whole-archive,$<TARGET_FILE:q_platform_window>,--no-whole-archive")
  add_dependencies(quentor quentor_qt)
endif()
# The monitor exports LOGFILE: its symbols stay in the dynamic symbol table.
set_target_properties(quentor PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(quentor quentor_stamp)
add_custom_command(TARGET quentor POST_BUILD
  COMMAND quentor_stamp $<TARGET_FILE:quentor>
  COMMENT "Stamping quentor with the checksum of its file")

install(TARGETS quentor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The stamp covers the whole file, so it must be written after the last change
# to it: `cmake --install --strip` strips the copy above, and the stamp is
# written into the installed file again here. A Debian build strips later
# still (dh_strip) and stamps after that (debian/rules).
install(CODE "
  set(_quentor \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quentor\")
  execute_process(COMMAND \"$<TARGET_FILE:quentor_stamp>\" \"\${_quentor}\" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR \"cannot stamp \${_quentor}\")
  endif()")
