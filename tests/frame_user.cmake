# The frame and grid as a user meets them: keys, tab order, widths, copying, Thai texts.
zel_test(test_frame_user WIDGETS SOURCES frame/test_frame_user.cpp frame/GridTestKit.h)
