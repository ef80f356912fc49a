# The manual pages (mdoc), every dist/man/NAME.SECTION into its section.
file(GLOB _quentor_man_pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/*.[1-8])
foreach(_page IN LISTS _quentor_man_pages)
  string(REGEX MATCH "[1-8]$" _section ${_page})
  install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
endforeach()
