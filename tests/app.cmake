zel_test(test_login DB WIDGETS SOURCES app/test_login.cpp)
zel_test(test_main_window WIDGETS SOURCES app/test_main_window.cpp)
# Every window at its designed size with the sandbox's sample rows: amounts, totals and codes whole.
zel_test(test_window_layout DB WIDGETS SOURCES app/test_window_layout.cpp frame/GridTestKit.h)
if(TARGET test_window_layout)
  target_compile_definitions(test_window_layout PRIVATE ZEL_GEN_SAMPLE_DATA="$<TARGET_FILE:gen_sample_data>")
endif()
