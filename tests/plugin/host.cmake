# A host that only dlopens the plug-in (no link), and the plug-in placed
# beside the socket library build that lacks setsockopt.
if(NOT QUENTOR_FUZZ)
  set(_copy ${QUENTOR_WSOCK32_NOSETSOCKOPT_DIR}/libquenlink.so)
  add_custom_command(OUTPUT ${_copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quenlink> ${_copy}
    DEPENDS quenlink
    COMMENT "libquenlink.so beside the socket library without setsockopt")
  add_custom_target(quenlink_beside_nosetsockopt ALL DEPENDS ${_copy} wsock32_nosetsockopt)
endif()
quentor_add_test(quenlink_host_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
  LIBS q_test_udp_peer ${CMAKE_DL_LIBS})
if(TARGET quenlink_host_test)
  target_compile_definitions(quenlink_host_test PRIVATE
    QUENTOR_NOSETSOCKOPT_DIR="${QUENTOR_WSOCK32_NOSETSOCKOPT_DIR}")
  add_dependencies(quenlink_host_test quenlink quenlink_beside_nosetsockopt)
endif()
