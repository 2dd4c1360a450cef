# Export Excel (.xlsx) of 200,000 rows x 10 columns through the walk and the .xlsx sink, paired
# with libxlsxwriter fed the same values directly.
add_executable(bench_xlsx_export bench_xlsx_export.cpp)
target_link_libraries(bench_xlsx_export PRIVATE zel_core PkgConfig::XLSXWRITER)
