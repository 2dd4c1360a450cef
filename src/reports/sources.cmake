target_sources(zel_core PRIVATE
  reports/ReportBalance.h reports/ReportBalance.cpp)
target_sources(zel_widgets PRIVATE
  reports/ReportBalanceU.h reports/ReportBalanceU.cpp)
qt_add_resources(zel_core reports_sql PREFIX "/reports" BASE reports FILES reports/sql/erp/QryBalance.sql)
