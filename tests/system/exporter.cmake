# quenexporter as a whole process, scraped by a real Prometheus server.
quentor_add_test(system_exporter_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exporter_test.cpp
  LIBS q_sim q_test_udp_peer PkgConfig::CPP_HTTPLIB)
if(TARGET system_exporter_test)
  add_dependencies(system_exporter_test quentor quensim quenexporter)
endif()
