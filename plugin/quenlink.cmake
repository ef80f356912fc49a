# libquenlink.so, the client plug-in library, and its public header set
# (plugin/quenlink.h, net/lm_wire.h, platform/sockets/winsock_types.h). It loads
# libwsock32.so from its own folder at run time and links no socket library.
add_library(q_plugin_obj OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/ws32lib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socklib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udpc_sock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quenlink.cpp)
target_include_directories(q_plugin_obj PUBLIC ${PROJECT_SOURCE_DIR})

add_library(quenlink SHARED $<TARGET_OBJECTS:q_plugin_obj>)
target_include_directories(quenlink PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quenlink PRIVATE q_platform_module_loader)

# The same code as a static library, for white-box tests of its parts.
add_library(q_plugin STATIC $<TARGET_OBJECTS:q_plugin_obj>)
target_include_directories(q_plugin PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_plugin PUBLIC q_platform_module_loader)
set(_quenlink_map ${CMAKE_CURRENT_LIST_DIR}/quenlink.map)
set_target_properties(quenlink PROPERTIES LINK_DEPENDS ${_quenlink_map})
# -Bsymbolic: the library's own calls stay inside it, also when a host holds
# two copies of it (the loader's tests do).
target_link_options(quenlink PRIVATE -Wl,--version-script=${_quenlink_map} -Wl,-Bsymbolic)
# The socket library is a run-time companion: build it with the plug-in.
add_dependencies(quenlink wsock32)

install(TARGETS quenlink wsock32 LIBRARY DESTINATION lib)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quenlink.h DESTINATION include/quentor/plugin)
install(FILES ${PROJECT_SOURCE_DIR}/net/lm_wire.h DESTINATION include/quentor/net)
install(FILES ${PROJECT_SOURCE_DIR}/platform/sockets/winsock_types.h DESTINATION include/quentor/platform)
