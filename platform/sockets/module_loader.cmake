# The module loader (LoadLibraryA / GetProcAddress / FreeLibrary over dlopen).
add_library(q_platform_module_loader STATIC module_loader.cpp)
target_include_directories(q_platform_module_loader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_module_loader PUBLIC ${CMAKE_DL_LIBS})
