# The shipped Prometheus rules: promtool checks them and runs their unit tests
# (dist/prometheus/tests), so every alert is seen to fire after its "for",
# not before, and to resolve.
if(BUILD_TESTING AND NOT QUENTOR_FUZZ)
  find_program(QUENTOR_PROMTOOL promtool REQUIRED)
  set(_rules ${PROJECT_SOURCE_DIR}/dist/prometheus)
  add_test(NAME prometheus_rules_check
    COMMAND ${QUENTOR_PROMTOOL} check rules ${_rules}/quentor-rules.yml ${_rules}/quentor-alerts.yml)
  add_test(NAME prometheus_rules_test
    COMMAND ${QUENTOR_PROMTOOL} test rules ${_rules}/tests/quentor-alerts.test.yml
    WORKING_DIRECTORY ${_rules}/tests)
  set_tests_properties(prometheus_rules_check prometheus_rules_test PROPERTIES LABELS unit TIMEOUT 120)
endif()
