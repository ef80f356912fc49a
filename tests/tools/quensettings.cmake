quentor_add_test(quensettings_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quensettings_test.cpp)
target_include_directories(quensettings_test PRIVATE ${PROJECT_SOURCE_DIR})
if(TARGET quensettings_test)
  add_dependencies(quensettings_test quensettings)
endif()
