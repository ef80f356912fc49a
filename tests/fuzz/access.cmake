# libFuzzer target of the access policy's parser and gate.
if(QUENTOR_FUZZ)
  add_executable(access_fuzz ${CMAKE_CURRENT_LIST_DIR}/access_fuzz.cpp)
  target_link_libraries(access_fuzz PRIVATE q_net_access)
  target_link_options(access_fuzz PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz_access COMMAND access_fuzz -runs=200000 -seed=1)
  set_tests_properties(fuzz_access PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
