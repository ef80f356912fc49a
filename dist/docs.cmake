# The documentation beside the manual pages: the README and docs/*.md, which
# --help, the man pages and the example files point at
# (/usr/share/doc/quentor/ in the packages).
file(GLOB _quentor_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${_quentor_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
