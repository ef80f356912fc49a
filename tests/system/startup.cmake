# quentor as a whole process: start-up, shutdown, single instance, integrity.
quentor_add_test(system_startup_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  LIBS q_sim q_platform_ports q_platform_mutex)
if(TARGET system_startup_test)
  add_dependencies(system_startup_test quentor quentor_stamp)
endif()
quentor_add_test(system_exports_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exports_test.cpp)
if(TARGET system_exports_test)
  add_dependencies(system_exports_test quentor)
endif()
if(TARGET quentor_qt)
  quentor_add_test(system_window_module_test TIER system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_module_test.cpp
    LIBS q_sim)
  if(TARGET system_window_module_test)
    add_dependencies(system_window_module_test quentor quentor_qt)
  endif()
endif()
# Every program's texts in English, Japanese and C; what other programs read
# the same in every language.
quentor_add_test(system_languages_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/languages_test.cpp
  LIBS q_sim)
if(TARGET system_languages_test)
  add_dependencies(system_languages_test quentor quenctl quensim quensettings queninst quengate
                   quenexporter quentor_catalogs)
  # quengraph is built where Qt Charts is found.
  if(TARGET quengraph)
    add_dependencies(system_languages_test quengraph)
    target_compile_definitions(system_languages_test PRIVATE QUENTOR_WITH_QUENGRAPH=1)
  endif()
endif()
