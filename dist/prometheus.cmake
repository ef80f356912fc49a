# Prometheus alerting and recording rules and a Grafana dashboard for a fleet
# of monitors behind quenexporter (docs/exporter.md says how to load them).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/prometheus/quentor-alerts.yml
              ${CMAKE_CURRENT_LIST_DIR}/prometheus/quentor-rules.yml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quentor/prometheus)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/prometheus/quentor-dashboard.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quentor/grafana)
