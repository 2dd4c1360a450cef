# The deposit and goods-received reports against the mariadb client; the deposit printout.
add_executable(bench_deposit_grnoir bench_deposit_grnoir.cpp)
target_link_libraries(bench_deposit_grnoir PRIVATE zel_widgets)
