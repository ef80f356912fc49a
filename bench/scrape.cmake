# fleet_responder: many lightweight monitors (one UDP socket each) for the
# exporter's scrape benchmark, bench/scrape.sh.
add_executable(fleet_responder ${CMAKE_CURRENT_LIST_DIR}/fleet_responder.cpp)
target_include_directories(fleet_responder PRIVATE ${PROJECT_SOURCE_DIR})
# fleet_asker: the floor of a scrape, every target asked through one socket.
add_executable(fleet_asker ${CMAKE_CURRENT_LIST_DIR}/fleet_asker.cpp)
target_include_directories(fleet_asker PRIVATE ${PROJECT_SOURCE_DIR})
