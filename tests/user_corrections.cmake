# The login dialog and the stock report as a user meets them (the frame's own are in frame_user).
zel_test(test_login_user DB WIDGETS SOURCES app/test_login_user.cpp)
zel_test(test_report_balance_user DB WIDGETS SOURCES reports/test_report_balance_user.cpp frame/GridTestKit.h)
