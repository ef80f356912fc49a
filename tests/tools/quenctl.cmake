quentor_add_test(quenctl_json_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quenctl_json_test.cpp ${PROJECT_SOURCE_DIR}/tools/quenctl_json.cpp)
if(TARGET quenctl_json_test)
  target_include_directories(quenctl_json_test PRIVATE ${PROJECT_SOURCE_DIR})
endif()
