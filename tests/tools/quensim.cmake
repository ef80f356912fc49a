quentor_add_test(tools_quensim_test TIER sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quensim_test.cpp
  LIBS q_sim)
if(TARGET tools_quensim_test)
  add_dependencies(tools_quensim_test quensim)
endif()
