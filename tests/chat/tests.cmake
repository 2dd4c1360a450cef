zel_test(test_chat_notify SOURCES chat/test_chat_notify.cpp DB)
