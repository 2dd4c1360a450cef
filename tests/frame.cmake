# The document window frame, the data grid and the export of its view.
zel_test(test_frame_core SOURCES frame/test_frame_core.cpp)
zel_test(test_frame_daterange_db SOURCES frame/test_frame_daterange_db.cpp frame/FrameFixture.h frame/FrameFixture.cpp DB)
zel_test(test_frame_grid SOURCES frame/test_frame_grid.cpp frame/GridTestKit.h frame/FrameFixture.h frame/FrameFixture.cpp
  DB WIDGETS)
zel_test(test_frame_window SOURCES frame/test_frame_window.cpp frame/GridTestKit.h frame/FrameFixture.h frame/FrameFixture.cpp
  DB WIDGETS LIBS PkgConfig::FREEXL)
