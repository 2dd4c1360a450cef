zel_test(test_login DB WIDGETS SOURCES app/test_login.cpp)
zel_test(test_main_window WIDGETS SOURCES app/test_main_window.cpp)
