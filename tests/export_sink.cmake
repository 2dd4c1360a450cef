# The walk from a grid's arrangement into an export sink.
zel_test(test_export_sink SOURCES frame/test_export_sink.cpp)
