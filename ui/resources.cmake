# The monitor's resources: dialog templates, string table, menu and the icon
# pictures (ui/icons/*.xpm, compiled in as text).
add_library(q_ui_resources STATIC ${CMAKE_CURRENT_LIST_DIR}/resources.cpp)
target_include_directories(q_ui_resources PUBLIC ${PROJECT_SOURCE_DIR})
