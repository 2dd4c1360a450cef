# The loopback HTTP endpoint that records requests: in the test support library,
# and as a program for the sandbox.
target_sources(zel_testsupport PRIVATE support/HttpSink.h support/HttpSink.cpp)
target_link_libraries(zel_testsupport PUBLIC Qt6::Network)

add_executable(zel_http_sink support/http_sink_main.cpp)
target_link_libraries(zel_http_sink PRIVATE zel_testsupport)

zel_test(test_http_sink SOURCES sink/test_http_sink.cpp)
