# The deposit balance report with its printout, and the goods-received-not-invoiced report.
zel_test(test_deposit DB WIDGETS SOURCES reports/test_deposit.cpp)
zel_test(test_grnoir DB WIDGETS SOURCES reports/test_grnoir.cpp LIBS PkgConfig::FREEXL)
