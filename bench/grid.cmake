# Loading a large result into the data grid.
add_executable(bench_grid_load bench_grid_load.cpp)
target_link_libraries(bench_grid_load PRIVATE zel_widgets Qt6::Test)
