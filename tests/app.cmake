zel_test(test_login DB WIDGETS SOURCES app/test_login.cpp)
zel_test(test_main_window WIDGETS SOURCES app/test_main_window.cpp)
# Every window and dialog: what the widget kit gives them all, and the one date box.
zel_test(test_every_window DB WIDGETS SOURCES app/test_every_window.cpp)
