# quenexporter's pure parts: the metrics text, the target list and its file,
# the command line.
quentor_add_test(exporter_metrics_format_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/metrics_format_test.cpp
  LIBS q_exporter)
quentor_add_test(exporter_targets_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/target_list_test.cpp ${CMAKE_CURRENT_LIST_DIR}/targets_file_test.cpp
  LIBS q_exporter)
quentor_add_test(exporter_options_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exporter_options_test.cpp
  LIBS q_exporter)
# The prober's rounds against fake monitors on their own threads; also in the
# ThreadSanitizer stage (Abandon comes from another thread).
quentor_add_test(exporter_prober_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prober_test.cpp
  LIBS q_exporter_prober q_test_udp_peer
  LABELS tsan)
# Target texts to addresses (the C library's lookup threads: not in the
# ThreadSanitizer stage, whose runtime does not see inside them).
quentor_add_test(exporter_target_address_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/target_address_test.cpp
  LIBS q_exporter_prober)
# quenexporter as a process under slow and idle connections, Range requests
# and SIGTERM during a scrape.
quentor_add_test(exporter_http_front_test TIER system
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_front_test.cpp
  LIBS q_test_udp_peer PkgConfig::CPP_HTTPLIB)
if(TARGET exporter_http_front_test)
  add_dependencies(exporter_http_front_test quenexporter)
endif()
# The gate in front of the HTTP server, in one process (threads: also in the
# ThreadSanitizer stage).
quentor_add_test(exporter_connection_gate_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_gate_test.cpp
  LIBS q_exporter_http
  LABELS tsan)
