# Every window at its designed size with the sandbox's sample rows (made by the Linux generator,
# so not among the Windows areas): amounts, totals and codes whole, labels read as they show.
zel_test(test_window_layout DB WIDGETS SOURCES app/test_window_layout.cpp frame/GridTestKit.h)
target_compile_definitions(test_window_layout PRIVATE ZEL_GEN_SAMPLE_DATA="$<TARGET_FILE:gen_sample_data>")
