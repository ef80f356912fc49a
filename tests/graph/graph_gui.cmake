# quengraph's window on a private Xvfb with icewm, against a headless monitor.
if(TARGET quengraph AND BUILD_TESTING AND NOT QUENTOR_FUZZ)
  find_package(X11 QUIET)
  find_program(QUENTOR_GRAPH_XVFB Xvfb)
  find_program(QUENTOR_GRAPH_ICEWM icewm)
  find_program(QUENTOR_GRAPH_XDOTOOL xdotool)
  if(X11_FOUND AND QUENTOR_GRAPH_XVFB AND QUENTOR_GRAPH_ICEWM AND QUENTOR_GRAPH_XDOTOOL)
    quentor_add_test(graph_gui_test TIER gui
      SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/quengraph_gui_test.cpp
        ${PROJECT_SOURCE_DIR}/tests/gui/x_session.cpp
      LIBS q_graph_data q_sim q_test_udp_peer X11::xcb)
    add_dependencies(graph_gui_test quengraph quentor quensim)
  endif()
endif()
