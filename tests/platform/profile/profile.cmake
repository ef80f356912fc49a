quentor_add_test(profile_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_text_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/profile_file_test.cpp
  LIBS q_platform_profile
  LABELS tsan)

# Real processes killed with SIGKILL while they write.
quentor_add_test(profile_crash_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_crash_test.cpp
  LIBS q_platform_profile)
