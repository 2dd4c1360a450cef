# Lomar's invoice upload over a slow link, against one statement per row.
add_executable(bench_invoice_upload bench_invoice_upload.cpp)
target_link_libraries(bench_invoice_upload PRIVATE zel_core zel_testsupport)
