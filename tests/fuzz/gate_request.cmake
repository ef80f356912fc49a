# libFuzzer target of quengate's request parser (RequestStream).
if(QUENTOR_FUZZ)
  add_executable(gate_request_fuzz ${CMAKE_CURRENT_LIST_DIR}/gate_request_fuzz.cpp)
  target_link_libraries(gate_request_fuzz PRIVATE q_gate)
  target_link_options(gate_request_fuzz PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz_gate_request COMMAND gate_request_fuzz -runs=200000 -seed=1)
  set_tests_properties(fuzz_gate_request PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
