quentor_add_test(profile_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_text_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/profile_file_test.cpp
  LIBS q_platform_profile
  LABELS tsan)
target_include_directories(profile_test PRIVATE ${PROJECT_SOURCE_DIR})

# Real processes killed with SIGKILL while they write.
quentor_add_test(profile_crash_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_crash_test.cpp
  LIBS q_platform_profile)
target_include_directories(profile_crash_test PRIVATE ${PROJECT_SOURCE_DIR})
