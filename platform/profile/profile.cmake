# Private profile: Windows-style INI reader/writer with atomic replacement.
add_library(q_platform_profile STATIC
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_location.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp)
target_include_directories(q_platform_profile PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_profile PUBLIC q_platform_number_text q_platform_regular_file)
