zel_test(test_xls_writer SOURCES xls/test_xls_writer.cpp xls/XlsReadBack.h LIBS PkgConfig::FREEXL)
