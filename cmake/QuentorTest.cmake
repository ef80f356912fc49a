# quentor_add_test(NAME TIER unit|sim|system|gui SOURCES ... [LIBS ...] [LABELS ...])
#
# Tiers:  unit   pure code, no processes, no files outside a temporary folder
#         sim    drivers and the monitor against the simulated mainboard
#         system whole processes (quentor, quenctl, queninst) talking UDP, real files
#         gui    the Qt window under Xvfb and icewm, driven with xdotool
# Extra labels: tsan marks the threaded tests that ./test.sh also runs under
# ThreadSanitizer.
# A build without tests (-DBUILD_TESTING=OFF, the Debian packages) needs no GoogleTest.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(quentor_add_test name)
  cmake_parse_arguments(T "" "TIER" "SOURCES;LIBS;LABELS" ${ARGN})
  if(QUENTOR_FUZZ)
    return()  # the fuzz build (clang, -fsanitize=fuzzer-no-link) builds only the fuzz targets
  endif()
  if(NOT T_TIER MATCHES "^(unit|sim|system|gui)$")
    message(FATAL_ERROR "quentor_add_test(${name}): TIER must be unit, sim, system or gui")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    QUENTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUENTOR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    QUENTOR_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    QUENTOR_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Labels are applied after discovery: gtest_discover_tests flattens a list
  # value of PROPERTIES, so a second label would be read as a property name.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    NO_PRETTY_VALUES  # a parameter's printed bytes (pointers included) would make the name
    PROPERTIES TIMEOUT 300)
  set(_labels ${T_TIER} ${T_LABELS})
  set(_label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(GENERATE OUTPUT ${_label_script} CONTENT
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${_labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_label_script})
endfunction()
