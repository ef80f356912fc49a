quentor_add_test(quensettings_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quensettings_test.cpp)
if(TARGET quensettings_test)
  target_include_directories(quensettings_test PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(quensettings_test quensettings)
endif()
