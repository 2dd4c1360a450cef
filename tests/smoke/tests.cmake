add_test(NAME smoke_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/smoke/smoke_start.sh $<TARGET_FILE:zel>)
set_tests_properties(smoke_start PROPERTIES TIMEOUT 60)
add_test(NAME smoke_bad_settings COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/smoke/smoke_bad_settings.sh $<TARGET_FILE:zel>)
set_tests_properties(smoke_bad_settings PROPERTIES TIMEOUT 60)
