# libFuzzer target of the server's dispatch (PlanRequest, BuildReply).
if(QUENTOR_FUZZ)
  add_executable(dispatch_fuzz ${CMAKE_CURRENT_LIST_DIR}/dispatch_fuzz.cpp)
  target_link_libraries(dispatch_fuzz PRIVATE q_net_dispatch)
  target_link_options(dispatch_fuzz PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz_dispatch COMMAND dispatch_fuzz -runs=200000 -seed=1)
  set_tests_properties(fuzz_dispatch PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
