# The document window frame, the data grid and export of the grid's view.
target_sources(zel_core PRIVATE
  frame/CellFormat.h frame/CellFormat.cpp
  frame/DateStyle.h frame/DateStyle.cpp
  frame/ExportSink.h
  frame/XlsExportSink.h frame/XlsExportSink.cpp
  frame/XlsxExportSink.h frame/XlsxExportSink.cpp
  frame/grid/GridColumn.h
  frame/grid/GridArrangement.h frame/grid/GridArrangement.cpp
  frame/grid/GridFit.h frame/grid/GridFit.cpp
  frame/grid/GridLayoutStore.h frame/grid/GridLayoutStore.cpp
  frame/grid/GridLayoutBinding.h frame/grid/GridLayoutBinding.cpp
  frame/grid/GridExport.h frame/grid/GridExport.cpp
  frame/grid/GridSelectionText.h frame/grid/GridSelectionText.cpp)
target_sources(zel_widgets PRIVATE
  frame/grid/GridHost.h
  frame/grid/GridModel.h frame/grid/GridModel.cpp
  frame/grid/DataGridWidgets.h frame/grid/DataGridWidgets.cpp
  frame/grid/DataGrid.h frame/grid/DataGrid.cpp
  frame/grid/GridLoad.h frame/grid/GridLoad.cpp
  frame/BusyWindow.h frame/BusyWindow.cpp
  frame/DocumentFrame.h frame/DocumentFrame.cpp
  frame/QtThai.h frame/QtThai.cpp
  frame/DateBox.h frame/DateBox.cpp
  frame/WidgetKit.h frame/WidgetKit.cpp)
# The window's work on the workers, which needs no widget.
target_sources(zel_core PRIVATE frame/WorkRunner.h frame/WorkRunner.cpp)

# Thai for Qt's own texts: Debian ships none, so the program carries the few it shows.
find_program(ZEL_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin REQUIRED)
set(zel_qt_th_ts ${CMAKE_CURRENT_SOURCE_DIR}/frame/translations/qt_th.ts)
set(zel_qt_th_qm ${CMAKE_CURRENT_BINARY_DIR}/i18n/qt_th.qm)
add_custom_command(OUTPUT ${zel_qt_th_qm}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/i18n
  COMMAND ${ZEL_LRELEASE} -silent ${zel_qt_th_ts} -qm ${zel_qt_th_qm}
  DEPENDS ${zel_qt_th_ts}
  COMMENT "lrelease qt_th.ts")
qt_add_resources(zel_widgets qt_thai PREFIX "/i18n" BASE ${CMAKE_CURRENT_BINARY_DIR}/i18n FILES ${zel_qt_th_qm})
