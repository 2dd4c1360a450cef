target_sources(zel_widgets PRIVATE
  app/MainU.h app/MainU.cpp
  app/Startup.h app/Startup.cpp
  app/Windows.h app/Windows.cpp)
