# The language set-up and the look-up of texts, on the catalogs of the build tree.
quentor_add_test(platform_translate_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translate_test.cpp
  LIBS q_platform_translate)
add_dependencies(platform_translate_test quentor_catalogs)
