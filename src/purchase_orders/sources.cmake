# Purchase-order exchange with Kerrow: the list, the finder and upload, the detail views.
target_sources(zel_core PRIVATE
  purchase_orders/POUpload.h purchase_orders/POUpload.cpp
  purchase_orders/FindTPOOrder.h purchase_orders/FindTPOOrder.cpp
  purchase_orders/POList.h purchase_orders/POList.cpp
  purchase_orders/PONotices.h purchase_orders/PONotices.cpp
  purchase_orders/POStates.h purchase_orders/POStates.cpp
  purchase_orders/ErpCompare.h purchase_orders/ErpCompare.cpp
  purchase_orders/AnswerCompare.h purchase_orders/AnswerCompare.cpp purchase_orders/Decimals.h
  purchase_orders/NoticeLog.h purchase_orders/NoticeLog.cpp)
target_sources(zel_widgets PRIVATE
  purchase_orders/POU.h purchase_orders/POU.cpp
  purchase_orders/FindTPOOrderU.h purchase_orders/FindTPOOrderU.cpp
  purchase_orders/DetailWidgets.h purchase_orders/DetailWidgets.cpp
  purchase_orders/PODetailU.h purchase_orders/PODetailU.cpp
  purchase_orders/SODetailU.h purchase_orders/SODetailU.cpp)
qt_add_resources(zel_core purchase_orders_sql PREFIX "/purchase_orders" BASE purchase_orders FILES
  purchase_orders/sql/erp/QryInvoice.sql
  purchase_orders/sql/erp/QryInvoiceSub.sql
  purchase_orders/sql/erp/QryInvoiceOne.sql
  purchase_orders/sql/erp/QryErpCompare.sql
  purchase_orders/sql/QryPOOpen.sql
  purchase_orders/sql/QryPOLinesOf.sql
  purchase_orders/sql/QrySOLinesOf.sql
  purchase_orders/sql/Insert_notice.sql
  purchase_orders/sql/QryNoticeLog.sql
  purchase_orders/sql/QryNoticeSent.sql
  purchase_orders/sql/QryPOList.sql
  purchase_orders/sql/QryPOLines.sql
  purchase_orders/sql/QryPOHeader.sql
  purchase_orders/sql/QryUploadedHeader.sql
  purchase_orders/sql/QrySOHeader.sql
  purchase_orders/sql/QrySOLines.sql
  purchase_orders/sql/Delete_header.sql
  purchase_orders/sql/Delete_lines.sql
  purchase_orders/sql/Insert_header.sql
  purchase_orders/sql/Insert_line.sql)
