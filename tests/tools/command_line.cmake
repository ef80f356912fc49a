# --help, --version and bad options of every program, in one table.
quentor_add_test(tools_command_line_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  LIBS q_version)
if(TARGET tools_command_line_test)
  set(_cli_programs quentor quenctl quensim quensettings queninst)
  foreach(_program quengate quenexporter quengraph)
    if(TARGET ${_program})
      list(APPEND _cli_programs ${_program})
    endif()
  endforeach()
  list(JOIN _cli_programs "," _cli_list)
  target_include_directories(tools_command_line_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(tools_command_line_test PRIVATE QUENTOR_CLI_PROGRAMS="${_cli_list}")
  add_dependencies(tools_command_line_test ${_cli_programs})
endif()
