zel_test(test_login DB WIDGETS SOURCES app/test_login.cpp)
zel_test(test_main_window WIDGETS SOURCES app/test_main_window.cpp)
# Every window and dialog: what the widget kit gives them all, the one date box, and the
# global that names each window while it lives.
zel_test(test_every_window DB WIDGETS SOURCES app/test_every_window.cpp)
# The login dialog as a user meets it.
zel_test(test_login_user DB WIDGETS SOURCES app/test_login_user.cpp)
# Every window at its designed size with the sandbox's sample rows (made by the Linux generator,
# so not among the Windows areas): amounts, totals and codes whole, labels read as they show.
if(NOT WIN32)
  zel_test(test_window_layout DB WIDGETS SOURCES app/test_window_layout.cpp frame/GridTestKit.h)
  target_compile_definitions(test_window_layout PRIVATE ZEL_GEN_SAMPLE_DATA="$<TARGET_FILE:gen_sample_data>")
endif()
# Where each window's rows came from, with their link's state.
zel_test(test_window_sources DB WIDGETS SOURCES app/test_window_sources.cpp frame/GridTestKit.h)
