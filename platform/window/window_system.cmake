# The window-system framework (DialogBase, AppBase, the Win32-style free
# functions), the resource look-ups and icon decoding, and the headless backend.
add_library(q_platform_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless/default_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless/headless_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless/headless_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_room.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xpm_decode.cpp)
target_include_directories(q_platform_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_window PUBLIC q_platform_thread q_platform_translate Threads::Threads)
