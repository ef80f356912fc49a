quentor_add_test(wsock32_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wsock32_test.cpp
  LIBS q_platform_wsock32)
quentor_add_test(module_loader_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_loader_test.cpp
  LIBS q_platform_module_loader)
if(TARGET module_loader_test)
  target_compile_definitions(module_loader_test PRIVATE
    QUENTOR_NOSETSOCKOPT_DIR="${QUENTOR_WSOCK32_NOSETSOCKOPT_DIR}")
  add_dependencies(module_loader_test wsock32 wsock32_nosetsockopt)
endif()
