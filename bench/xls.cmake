# Export of 200,000 rows x 10 columns to .xls, interleaved with libxlsxwriter writing the same cells to .xlsx.
if(TARGET PkgConfig::XLSXWRITER)
  add_executable(bench_xls_export bench_xls_export.cpp)
  target_link_libraries(bench_xls_export PRIVATE zel_core PkgConfig::XLSXWRITER)
endif()
