# Deposit balance and goods received not invoiced; the deposit printout.
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
target_link_libraries(zel_widgets PUBLIC Qt6::PrintSupport)
target_sources(zel_core PRIVATE
  reports/Deposit.h reports/Deposit.cpp
  reports/GrNoIr.h reports/GrNoIr.cpp)
target_sources(zel_widgets PRIVATE
  reports/DepositU.h reports/DepositU.cpp
  reports/DepositPrint.h reports/DepositPrint.cpp
  reports/GrNoIrU.h reports/GrNoIrU.cpp)
qt_add_resources(zel_core reports_erp_sql PREFIX "/reports" BASE reports FILES
  reports/sql/erp/QryBCARDeposit.sql reports/sql/erp/QryBCARDepositUse.sql reports/sql/erp/QryBCARDepositReport.sql
  reports/sql/erp/QryBCAPInvoice.sql reports/sql/erp/QryBCAPInvoiceParts.sql reports/sql/erp/QryBCAPInvoiceSub.sql reports/sql/erp/QryBCIR.sql)

# Stock balance.
target_sources(zel_core PRIVATE
  reports/ReportBalance.h reports/ReportBalance.cpp)
target_sources(zel_widgets PRIVATE
  reports/ReportBalanceU.h reports/ReportBalanceU.cpp)
qt_add_resources(zel_core reports_sql PREFIX "/reports" BASE reports FILES reports/sql/erp/QryBalance.sql
  reports/sql/erp/QryBalanceItems.sql reports/sql/erp/QryBalanceMoves.sql reports/sql/erp/QryBalanceBounds.sql
  reports/sql/erp/QryBalanceSample.sql)
