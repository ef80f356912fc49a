# The thread's last error of the Win32-style calls (GetLastError).
add_library(q_platform_last_error STATIC last_error.cpp)
target_include_directories(q_platform_last_error PUBLIC ${PROJECT_SOURCE_DIR})
