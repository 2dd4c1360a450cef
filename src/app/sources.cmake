target_sources(zel_core PRIVATE
  app/Seam.h app/Seam.cpp
  app/Guard.h)
target_sources(zel_widgets PRIVATE
  app/DesktopSeam.h app/DesktopSeam.cpp
  app/MainU.h app/MainU.cpp
  app/Windows.h app/Windows.cpp)
