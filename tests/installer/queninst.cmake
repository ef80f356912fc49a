quentor_add_test(queninst_test TIER system
  SOURCES queninst_test.cpp run_queninst.cpp
  LIBS q_platform_service_device)
add_dependencies(queninst_test queninst)
