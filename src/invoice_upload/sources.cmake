# Lomar's invoice upload: the invoice window and the customer lookup.
target_sources(zel_core PRIVATE
  invoice_upload/LomarSO.h invoice_upload/LomarSO.cpp
  invoice_upload/FindARCode.h invoice_upload/FindARCode.cpp)
target_sources(zel_widgets PRIVATE
  invoice_upload/LomarSOu.h invoice_upload/LomarSOu.cpp
  invoice_upload/FindARCodeU.h invoice_upload/FindARCodeU.cpp)
qt_add_resources(zel_core invoice_upload_sql PREFIX "/invoice_upload" BASE invoice_upload FILES
  invoice_upload/sql/erp/QryInvoice.sql
  invoice_upload/sql/erp/QryInvoiceSub.sql
  invoice_upload/sql/erp/QryInvoiceSubAll.sql
  invoice_upload/sql/erp/QryARCode.sql
  invoice_upload/sql/DeleteInvoices.sql
  invoice_upload/sql/DeleteInvoiceLinesOfInvoices.sql
  invoice_upload/sql/DeleteInvoiceLines.sql
  invoice_upload/sql/InsertInvoice.sql
  invoice_upload/sql/InsertInvoiceLine.sql
  invoice_upload/sql/QryMirrorSum.sql
  invoice_upload/sql/QryMirrorTexts.sql
  invoice_upload/sql/QryUploadedInvoice.sql)
