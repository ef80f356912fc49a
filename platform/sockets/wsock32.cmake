# Our Windows Sockets 1.1 stand-in, built from one set of sources in two forms:
#  q_platform_wsock32  static, the calls in namespace win; the monitor links it
#  wsock32             libwsock32.so, the same calls under their C names, for
#                      the plug-in's run-time loader
# and, for the loader's tests, a libwsock32.so without setsockopt in its own
# folder (tests/wsock32-nosetsockopt/). WITHOUT_RECEIVE_TIMEOUT: a setsockopt
# that refuses SO_RCVTIMEO (the plug-in's fallback wait). LOOKUP_SOURCE names a file that defines
# gethostbyname in place of ours (the plug-in's tests of several addresses).
set(QUENTOR_WSOCK32_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/wsock32/exports.cpp CACHE INTERNAL
    "the C-named entry points of libwsock32.so")
add_library(q_platform_wsock32_obj OBJECT wsock32/winsock_base.cpp wsock32/winsock_posix.cpp)
target_include_directories(q_platform_wsock32_obj PUBLIC ${PROJECT_SOURCE_DIR})

add_library(q_platform_wsock32 STATIC $<TARGET_OBJECTS:q_platform_wsock32_obj>)
target_include_directories(q_platform_wsock32 PUBLIC ${PROJECT_SOURCE_DIR})

function(quentor_wsock32_library target)
  cmake_parse_arguments(W "WITHOUT_SETSOCKOPT;WITHOUT_RECEIVE_TIMEOUT" "OUTPUT_DIRECTORY;LOOKUP_SOURCE" "" ${ARGN})
  set(names __WSAFDIsSet WSACleanup WSAStartup accept bind closesocket connect gethostname
      gethostbyaddr gethostbyname htonl htons inet_addr inet_ntoa listen ntohl ntohs select
      send sendto setsockopt socket shutdown recv recvfrom WSAGetLastError WSASetLastError)
  if(W_WITHOUT_SETSOCKOPT)
    list(REMOVE_ITEM names setsockopt)
  endif()
  list(JOIN names ";\n    " exported)
  # A version node of its own: even if some program linked the library into
  # its global scope, references to the C library's versioned socket calls
  # could never bind to these.
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${map} "WSOCK32_1.1 {\n  global:\n    ${exported};\n  local: *;\n};\n")
  add_library(${target} SHARED ${QUENTOR_WSOCK32_EXPORTS} $<TARGET_OBJECTS:q_platform_wsock32_obj>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME wsock32 LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  if(W_WITHOUT_SETSOCKOPT)
    target_compile_definitions(${target} PRIVATE WSOCK32_WITHOUT_SETSOCKOPT)
  endif()
  if(W_WITHOUT_RECEIVE_TIMEOUT)
    target_compile_definitions(${target} PRIVATE WSOCK32_WITHOUT_RECEIVE_TIMEOUT)
  endif()
  if(W_LOOKUP_SOURCE)
    target_sources(${target} PRIVATE ${W_LOOKUP_SOURCE})
    target_compile_definitions(${target} PRIVATE WSOCK32_EXTERNAL_LOOKUP)
  endif()
  if(W_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${W_OUTPUT_DIRECTORY})
  endif()
endfunction()

quentor_wsock32_library(wsock32)
set(QUENTOR_WSOCK32_NOSETSOCKOPT_DIR ${CMAKE_BINARY_DIR}/tests/wsock32-nosetsockopt
    CACHE INTERNAL "folder of the libwsock32.so build without setsockopt")
quentor_wsock32_library(wsock32_nosetsockopt WITHOUT_SETSOCKOPT
                        OUTPUT_DIRECTORY ${QUENTOR_WSOCK32_NOSETSOCKOPT_DIR})
