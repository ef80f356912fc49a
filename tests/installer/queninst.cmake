quentor_add_test(queninst_test TIER system
  SOURCES queninst_test.cpp run_queninst.cpp
  LIBS q_platform_service_device q_platform_gate_host q_sim)
if(TARGET queninst_test)
  add_dependencies(queninst_test queninst quengate quentor)
  # Where a program looks for its catalogs, from its own folder.
  file(RELATIVE_PATH _queninst_locale_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
  target_compile_definitions(queninst_test PRIVATE
    QUENTOR_LOCALEDIR_FROM_BINDIR="${_queninst_locale_from_bin}")
endif()
