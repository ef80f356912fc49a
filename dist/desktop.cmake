# The window's desktop entry and icon, and an autostart entry that a user
# enables by copying it to ~/.config/autostart/quentor.desktop.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/quentor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/quentor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/app_128.xpm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME quentor.xpm)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/quentor-autostart.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quentor/autostart RENAME quentor.desktop)
