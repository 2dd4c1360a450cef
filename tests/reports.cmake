zel_test(test_report_balance DB WIDGETS SOURCES reports/test_report_balance.cpp LIBS PkgConfig::FREEXL)
