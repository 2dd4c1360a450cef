# The window thread while work runs on the workers; cancels; worker against window-thread searches.
add_executable(bench_window_work bench_window_work.cpp)
target_link_libraries(bench_window_work PRIVATE zel_widgets zel_testsupport)
