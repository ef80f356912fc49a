# The message catalogs' lookup of every text a person reads, and the set-up of
# the language at each program's start.
file(RELATIVE_PATH _quentor_locale_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
add_library(q_platform_translate STATIC ${CMAKE_CURRENT_LIST_DIR}/translate.cpp)
target_include_directories(q_platform_translate PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(q_platform_translate PRIVATE
  QUENTOR_LOCALEDIR_FROM_BINDIR="${_quentor_locale_from_bin}"
  QUENTOR_INSTALL_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")
target_link_libraries(q_platform_translate PUBLIC q_platform_program_folder)
