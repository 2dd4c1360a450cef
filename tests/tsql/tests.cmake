# Every ERP statement (src/*/sql/erp/*.sql) parsed as T-SQL and linted for the subset both
# servers share; the self-test proves the check rejects known faults. Needs node and the
# grammar that scripts/setup.sh installs into tests/tsql/node_modules.
find_program(ZEL_NODE node)
if(NOT ZEL_NODE)
  set(ZEL_NODE node)
endif()
add_test(NAME tsql_erp_statements COMMAND ${ZEL_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tsql/check_tsql.js ${CMAKE_SOURCE_DIR})
add_test(NAME tsql_check_self_test COMMAND ${ZEL_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tsql/check_tsql.js --self-test)
set_tests_properties(tsql_erp_statements tsql_check_self_test PROPERTIES TIMEOUT 120)
