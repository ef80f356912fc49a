# libFuzzer target of the profile reader and editor (clang fuzz build only).
if(QUENTOR_FUZZ)
  add_executable(fuzz_profile_reader ${CMAKE_CURRENT_LIST_DIR}/profile_fuzz.cpp)
  target_link_libraries(fuzz_profile_reader PRIVATE q_platform_profile)
  target_link_options(fuzz_profile_reader PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz_profile COMMAND fuzz_profile_reader -runs=300000 -seed=1 -max_len=4096)
  set_tests_properties(fuzz_profile PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
