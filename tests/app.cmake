zel_test(test_login DB WIDGETS SOURCES app/test_login.cpp)
zel_test(test_main_window WIDGETS SOURCES app/test_main_window.cpp)
# The one date box in every window and dialog that has date boxes.
zel_test(test_date_boxes DB WIDGETS SOURCES app/test_date_boxes.cpp)
