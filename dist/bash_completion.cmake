# bash completion: one script, installed under the name of each program it
# completes (bash-completion loads completions/NAME when NAME is first typed).
foreach(_program quentor quenctl quensim quensettings queninst quenexporter quengate quengraph)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/bash-completion/quentor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${_program})
endforeach()
