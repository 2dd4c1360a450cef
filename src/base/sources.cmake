# What every layer uses: the seam to the desktop, the handler guard, error types.
target_sources(zel_core PRIVATE
  base/Errors.h
  base/Seam.h base/Seam.cpp
  base/Guard.h
  base/RegularFile.h base/RegularFile.cpp
  base/GlobalInstance.h)
target_sources(zel_widgets PRIVATE
  base/DesktopSeam.h base/DesktopSeam.cpp)
if(WIN32)
  target_sources(zel_core PRIVATE base/WinFiles.h base/WinFiles.cpp)
endif()
