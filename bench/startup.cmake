# Start-up to the login dialog: the bare Qt program bench_startup.sh pairs zel against.
add_executable(bench_bare_startup bench_bare_startup.cpp)
target_link_libraries(bench_bare_startup PRIVATE Qt6::Widgets)
