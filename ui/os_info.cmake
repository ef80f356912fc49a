# OsInfo: the operating-system description kept in OSType.
add_library(q_ui_osinfo STATIC ${CMAKE_CURRENT_LIST_DIR}/os_info.cpp)
target_include_directories(q_ui_osinfo PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_ui_osinfo PUBLIC q_platform_osversion)
