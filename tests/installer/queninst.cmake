quentor_add_test(queninst_test TIER system
  SOURCES queninst_test.cpp run_queninst.cpp
  LIBS q_platform_service_device q_platform_gate_host q_sim)
if(TARGET queninst_test)
  add_dependencies(queninst_test queninst quengate quentor)
endif()
