zel_test(test_report_balance DB WIDGETS SOURCES reports/test_report_balance.cpp LIBS PkgConfig::FREEXL)
# The deposit balance report with its printout, and the goods-received-not-invoiced report.
zel_test(test_deposit DB WIDGETS SOURCES reports/test_deposit.cpp)
zel_test(test_grnoir DB WIDGETS SOURCES reports/test_grnoir.cpp LIBS PkgConfig::FREEXL)
# The stock report as a user meets it.
zel_test(test_report_balance_user DB WIDGETS SOURCES reports/test_report_balance_user.cpp frame/GridTestKit.h)
