# \\.\<service> devices in the device namespace, present while the service runs.
add_library(q_platform_service_device STATIC service_device.cpp)
target_link_libraries(q_platform_service_device PUBLIC q_platform_scm q_platform_ports)
