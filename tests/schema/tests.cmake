zel_test(test_schema SOURCES schema/test_schema.cpp DB)
# The test runs the built generator and loads its output through scripts/load-sample-data.sh.
target_compile_definitions(test_schema PRIVATE ZEL_GEN_SAMPLE_DATA="$<TARGET_FILE:gen_sample_data>")
add_dependencies(test_schema gen_sample_data)
