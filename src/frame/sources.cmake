# The document window frame, the data grid and export of the grid's view.
target_sources(zel_core PRIVATE
  frame/DateRange.h frame/DateRange.cpp
  frame/GridColumn.h
  frame/CellFormat.h frame/CellFormat.cpp
  frame/GridArrangement.h frame/GridArrangement.cpp
  frame/ExportSink.h
  frame/GridExport.h frame/GridExport.cpp
  frame/XlsExportSink.h frame/XlsExportSink.cpp)
target_sources(zel_widgets PRIVATE
  frame/GridModel.h frame/GridModel.cpp
  frame/DataGridWidgets.h frame/DataGridWidgets.cpp
  frame/DataGrid.h frame/DataGrid.cpp
  frame/DocumentFrame.h frame/DocumentFrame.cpp)
