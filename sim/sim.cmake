# The simulated mainboard: LM78, PIIX4 SMBus host and LM75 models behind the
# port bus, their shared state, the scenario files, and InstallBoard for the
# --board option. The register maps come from sensors/regs (header-only).
add_library(q_sim STATIC
  ${CMAKE_CURRENT_LIST_DIR}/lm78_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lm75_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piix4_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_board.cpp)
target_include_directories(q_sim PUBLIC ${PROJECT_SOURCE_DIR})
# The example scenario lies at the same place relative to the programs in the
# build tree and where they are installed (bin/../share/quentor), so a bare
# --board sim finds it from the running program's own folder and no path of
# the build machine is compiled in.
file(RELATIVE_PATH _quensim_example_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/quentor/example.ini)
configure_file(${CMAKE_CURRENT_LIST_DIR}/scenarios/example.ini
               ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_quensim_example_from_bin} COPYONLY)
target_compile_definitions(q_sim PRIVATE
  QUENSIM_EXAMPLE_FROM_PROGRAM="${_quensim_example_from_bin}")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/scenarios/example.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quentor)
target_link_libraries(q_sim PUBLIC q_platform_ports q_platform_number_text q_platform_regular_file q_platform_program_folder q_platform_translate
  Threads::Threads rt)
