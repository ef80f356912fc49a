# A host that only dlopens the plug-in (no link), and the plug-in placed
# beside the socket library build that lacks setsockopt, beside one whose
# name lookup gives three addresses, and beside one that refuses the receive
# time-out.
set(QUENTOR_WSOCK32_THREE_ADDRESSES_DIR ${CMAKE_BINARY_DIR}/tests/wsock32-three-addresses)
set(QUENTOR_WSOCK32_NORCVTIMEO_DIR ${CMAKE_BINARY_DIR}/tests/wsock32-norcvtimeo)
if(NOT QUENTOR_FUZZ)
  quentor_wsock32_library(wsock32_three_addresses
    LOOKUP_SOURCE ${CMAKE_CURRENT_LIST_DIR}/three_address_lookup.cpp
    OUTPUT_DIRECTORY ${QUENTOR_WSOCK32_THREE_ADDRESSES_DIR})
  quentor_wsock32_library(wsock32_norcvtimeo WITHOUT_RECEIVE_TIMEOUT
    OUTPUT_DIRECTORY ${QUENTOR_WSOCK32_NORCVTIMEO_DIR})
  foreach(_beside nosetsockopt three_addresses norcvtimeo)
    string(TOUPPER ${_beside} _dir)
    set(_copy ${QUENTOR_WSOCK32_${_dir}_DIR}/libquenlink.so)
    add_custom_command(OUTPUT ${_copy}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quenlink> ${_copy}
      DEPENDS quenlink
      COMMENT "libquenlink.so beside the socket library wsock32_${_beside}")
    add_custom_target(quenlink_beside_${_beside} ALL DEPENDS ${_copy} wsock32_${_beside})
  endforeach()
endif()
quentor_add_test(quenlink_host_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
  LIBS q_test_udp_peer ${CMAKE_DL_LIBS})
if(TARGET quenlink_host_test)
  target_compile_definitions(quenlink_host_test PRIVATE
    QUENTOR_NOSETSOCKOPT_DIR="${QUENTOR_WSOCK32_NOSETSOCKOPT_DIR}"
    QUENTOR_THREE_ADDRESSES_DIR="${QUENTOR_WSOCK32_THREE_ADDRESSES_DIR}"
    QUENTOR_NORCVTIMEO_DIR="${QUENTOR_WSOCK32_NORCVTIMEO_DIR}")
  add_dependencies(quenlink_host_test quenlink quenlink_beside_nosetsockopt
                   quenlink_beside_three_addresses quenlink_beside_norcvtimeo)
endif()
