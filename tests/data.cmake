zel_test(test_named_sql SOURCES data/test_named_sql.cpp)
