# fleet_responder: many lightweight monitors (one UDP socket each) for the
# exporter's scrape benchmark, bench/scrape.sh.
add_executable(fleet_responder ${CMAKE_CURRENT_LIST_DIR}/fleet_responder.cpp)
target_include_directories(fleet_responder PRIVATE ${PROJECT_SOURCE_DIR})
