# Lomar's invoice upload: the core against the test server, and the two windows.
zel_test(test_invoice_upload DB SOURCES invoice_upload/test_invoice_upload.cpp
  invoice_upload/InvoiceFixture.h invoice_upload/InvoiceFixture.cpp)
zel_test(test_invoice_windows DB WIDGETS SOURCES invoice_upload/test_invoice_windows.cpp
  invoice_upload/InvoiceFixture.h invoice_upload/InvoiceFixture.cpp)
zel_test(test_invoice_connection DB SOURCES invoice_upload/test_invoice_connection.cpp
  invoice_upload/InvoiceFixture.h invoice_upload/InvoiceFixture.cpp)
