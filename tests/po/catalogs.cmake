# The message catalogs against the sources: every text in English, every
# English text in Japanese, no Japanese source text changed, no fuzzy entry.
quentor_add_test(po_catalogs_test TIER unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalogs_test.cpp)
target_include_directories(po_catalogs_test PRIVATE ${PROJECT_SOURCE_DIR})
