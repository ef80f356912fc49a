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
target_compile_definitions(q_sim PRIVATE
  QUENSIM_EXAMPLE_SCENARIO="${CMAKE_CURRENT_LIST_DIR}/scenarios/example.ini")
target_link_libraries(q_sim PUBLIC q_platform_ports q_platform_regular_file Threads::Threads rt)
