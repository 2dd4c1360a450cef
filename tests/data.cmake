zel_test(test_named_sql SOURCES data/test_named_sql.cpp)
zel_test(test_profiles SOURCES data/test_profiles.cpp)
zel_test(test_connection DB SOURCES data/test_connection.cpp)
zel_test(test_dbmodule DB SOURCES data/test_dbmodule.cpp)
