# The message catalogs: each po/<lang>.po of po/LINGUAS becomes
# share/locale/<lang>/LC_MESSAGES/quentor.mo, in the build tree (where the
# programs of build/bin find it, platform/system/translate.h) and under the
# install prefix's locale folder. `cmake --build build --target po-update`
# (po/update.sh) takes the texts of the sources into the catalogs.
find_program(QUENTOR_MSGFMT msgfmt REQUIRED)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/LINGUAS _quentor_languages REGEX "^[^#]")
set(_quentor_catalogs)
foreach(_lang IN LISTS _quentor_languages)
  set(_folder ${CMAKE_BINARY_DIR}/share/locale/${_lang}/LC_MESSAGES)
  add_custom_command(OUTPUT ${_folder}/quentor.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_folder}
    COMMAND ${QUENTOR_MSGFMT} --check -o ${_folder}/quentor.mo ${CMAKE_CURRENT_LIST_DIR}/${_lang}.po
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${_lang}.po
    COMMENT "Message catalog ${_lang}"
    VERBATIM)
  list(APPEND _quentor_catalogs ${_folder}/quentor.mo)
  install(FILES ${_folder}/quentor.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${_lang}/LC_MESSAGES)
endforeach()
add_custom_target(quentor_catalogs ALL DEPENDS ${_quentor_catalogs})
add_custom_target(po-update
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/update.sh
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  USES_TERMINAL)
