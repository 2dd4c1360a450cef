zel_test(test_fault_proxy DB SOURCES proxy/test_fault_proxy.cpp)
