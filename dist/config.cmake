# Templates of the files an administrator writes, every setting commented out
# at its default: the exporter's unit environment and targets, the gate's
# configuration. Below /etc they are a package's conffiles.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/config/quenexporter.default
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default RENAME quenexporter)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/config/quenexporter.targets
              ${CMAKE_CURRENT_LIST_DIR}/config/quengate.conf
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/quentor)
