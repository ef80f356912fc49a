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
target_link_libraries(quenlink PRIVATE q_platform_module_loader q_platform_number_text)

# The same code as a static library, for white-box tests of its parts.
add_library(q_plugin STATIC $<TARGET_OBJECTS:q_plugin_obj>)
target_include_directories(q_plugin PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_plugin PUBLIC q_platform_module_loader q_platform_number_text)
set(_quenlink_map ${CMAKE_CURRENT_LIST_DIR}/quenlink.map)
set_target_properties(quenlink PROPERTIES LINK_DEPENDS ${_quenlink_map})
# -Bsymbolic: the library's own calls stay inside it, also when a host holds
# two copies of it (the loader's tests do).
target_link_options(quenlink PRIVATE -Wl,--version-script=${_quenlink_map} -Wl,-Bsymbolic)
# The socket library is a run-time companion: build it with the plug-in.
add_dependencies(quenlink wsock32)

# libquenlink.so.1 (the binary interface of the class QUENLINK is version 1);
# the unversioned link and the headers are the development part.
set_target_properties(quenlink PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
install(TARGETS quenlink LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        NAMELINK_COMPONENT development COMPONENT runtime)
# libwsock32.so is a Windows stand-in for the plug-in alone: it goes to a
# private folder that no other program finds on the library path, and the
# plug-in finds it there from its own folder (platform/sockets/module_loader.h).
install(TARGETS wsock32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quentor NAMELINK_SKIP
        COMPONENT runtime)
set(_quenlink_includedir ${CMAKE_INSTALL_INCLUDEDIR}/quentor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quenlink.h DESTINATION ${_quenlink_includedir}/plugin
        COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/net/lm_wire.h DESTINATION ${_quenlink_includedir}/net
        COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/platform/sockets/winsock_types.h
        DESTINATION ${_quenlink_includedir}/platform/sockets COMPONENT development)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quenlink.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quenlink.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quenlink.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
