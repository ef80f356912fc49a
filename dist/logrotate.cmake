# Rotation of the history log under /var/log/quentor.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/logrotate/quentor
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/logrotate.d)
