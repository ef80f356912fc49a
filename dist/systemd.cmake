# The systemd units (every dist/systemd/*.service: the monitor's and those of
# the other services) and the service user.
set(QUENTOR_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd units are installed, below the prefix unless absolute (Debian 12: /lib/systemd/system)")
set(QUENTOR_SYSUSERS_DIR "lib/sysusers.d" CACHE STRING
    "Where the sysusers.d file of the service user is installed")
file(GLOB _quentor_units CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/systemd/*.service)
install(FILES ${_quentor_units} DESTINATION ${QUENTOR_SYSTEMD_UNIT_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/sysusers/quentor.conf DESTINATION ${QUENTOR_SYSUSERS_DIR})
