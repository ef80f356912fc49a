# The service control manager stand-in: service database, records, image paths
# under the system root.
add_library(q_platform_scm STATIC service_manager.cpp service_record.cpp system_path.cpp)
target_include_directories(q_platform_scm PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(q_platform_scm PUBLIC q_platform_last_error)
