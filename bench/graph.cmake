# graph_view_bench: quengraph's cost of one look at a week of samples (the
# data side, and a redraw and paint of the window offscreen).
if(TARGET q_graph_qt)
  add_executable(graph_view_bench ${CMAKE_CURRENT_LIST_DIR}/graph_view_bench.cpp)
  target_link_libraries(graph_view_bench PRIVATE q_graph_qt benchmark::benchmark)
endif()
