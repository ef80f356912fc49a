# The systemd units (every dist/systemd/*.service: the monitor's and those of
# the other services) and the service user.
set(QUENTOR_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd units are installed, below the prefix unless absolute (Debian 12: /lib/systemd/system)")
set(QUENTOR_SYSUSERS_DIR "lib/sysusers.d" CACHE STRING
    "Where the sysusers.d file of the service user is installed")
# NAME.service is installed as it is, NAME.service.in with the program folder
# filled in (@CMAKE_INSTALL_FULL_BINDIR@).
file(GLOB _quentor_units CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/systemd/*.service)
file(GLOB _quentor_unit_templates CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/systemd/*.service.in)
foreach(_template IN LISTS _quentor_unit_templates)
  get_filename_component(_unit ${_template} NAME_WLE)
  configure_file(${_template} ${CMAKE_CURRENT_BINARY_DIR}/systemd/${_unit} @ONLY)
  list(APPEND _quentor_units ${CMAKE_CURRENT_BINARY_DIR}/systemd/${_unit})
endforeach()
install(FILES ${_quentor_units} DESTINATION ${QUENTOR_SYSTEMD_UNIT_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/sysusers/quentor.conf DESTINATION ${QUENTOR_SYSUSERS_DIR})
