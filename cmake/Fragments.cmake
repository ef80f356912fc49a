# Each source folder is built from small CMake fragments, one per component
# (platform/ports/ports.cmake, ui/tray.cmake, ...). A folder's CMakeLists.txt
# only calls quentor_include_fragments(), so adding a component never means
# editing a file that another component owns.
macro(quentor_include_fragments)
  file(GLOB _quentor_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _quentor_fragments)
  foreach(_fragment IN LISTS _quentor_fragments)
    include(${_fragment})
  endforeach()
endmacro()
