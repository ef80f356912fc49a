# quengraph's data side: the history log, the own record, decimation, span
# figures and the options, without Qt.
quentor_add_test(graph_data_test TIER unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/reading_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/history_log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sample_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/span_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/graph_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/thresholds_test.cpp
  LIBS q_graph_data)
# The poller against fake monitors on loopback (ports they bind themselves).
quentor_add_test(graph_poller_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_poller_test.cpp
  LIBS q_graph_poller q_test_udp_peer
  LABELS tsan)
# quengraph --output as a program, without a display.
if(TARGET quengraph)
  quentor_add_test(graph_output_test TIER system
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quengraph_output_test.cpp
    LIBS q_graph_data)
  add_dependencies(graph_output_test quengraph)
endif()
