# The document window frame, the data grid and the export of its view.
zel_test(test_frame_core SOURCES frame/test_frame_core.cpp)
zel_test(test_frame_daterange_db SOURCES frame/test_frame_daterange_db.cpp frame/FrameFixture.h frame/FrameFixture.cpp DB)
zel_test(test_frame_grid SOURCES frame/test_frame_grid.cpp frame/GridTestKit.h frame/FrameFixture.h frame/FrameFixture.cpp
  DB WIDGETS)
zel_test(test_frame_window SOURCES frame/test_frame_window.cpp frame/GridTestKit.h frame/FrameFixture.h frame/FrameFixture.cpp
  DB WIDGETS LIBS PkgConfig::FREEXL)
# The frame and grid as a user meets them: keys, tab order, widths, copying, Thai texts.
zel_test(test_frame_user WIDGETS SOURCES frame/test_frame_user.cpp frame/GridTestKit.h)
# Layouts the user leaves: through a new search, between runs, back to the designed one.
zel_test(test_grid_layout WIDGETS SOURCES frame/test_grid_layout.cpp frame/GridTestKit.h)
# The find panel's matching over the grid's arrangement.
zel_test(test_grid_find SOURCES frame/test_grid_find.cpp WIDGETS)
# Again in Thai: the locale's own digits, separators, month names and currency.
add_test(NAME test_grid_find_thai COMMAND test_grid_find)
set_tests_properties(test_grid_find_thai PROPERTIES ENVIRONMENT "LC_ALL=th_TH.UTF-8;LANG=th_TH.UTF-8" TIMEOUT 300)
# The walk from a grid's arrangement into an export sink.
zel_test(test_export_sink SOURCES frame/test_export_sink.cpp)
# A window's work on the workers without a window: results, endings, drops, steps.
zel_test(test_work_runner SOURCES frame/test_work_runner.cpp)
# The columns' widths from their texts and the room, without a widget.
zel_test(test_grid_fit SOURCES frame/test_grid_fit.cpp)
