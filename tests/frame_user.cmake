# The frame and grid as a user meets them: keys, tab order, widths, copying, Thai texts.
zel_test(test_frame_user WIDGETS SOURCES frame/test_frame_user.cpp frame/GridTestKit.h)
# Layouts the user leaves: through a new search, between runs, back to the designed one.
zel_test(test_grid_layout WIDGETS SOURCES frame/test_grid_layout.cpp frame/GridTestKit.h)
