quentor_add_test(sim_models_test TIER unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lm78_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lm75_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/piix4_model_test.cpp
  LIBS q_sim)
