# Round trips of the login and of the windows' searches over a slow link.
add_executable(bench_wire bench_wire.cpp)
target_link_libraries(bench_wire PRIVATE zel_core zel_widgets zel_testsupport)
