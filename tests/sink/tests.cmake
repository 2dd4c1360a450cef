zel_test(test_http_sink SOURCES sink/test_http_sink.cpp)
