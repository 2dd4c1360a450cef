target_sources(zel_widgets PRIVATE
  app/Commands.h
  app/MainU.h app/MainU.cpp
  app/Startup.h app/Startup.cpp
  app/Windows.h app/Windows.cpp)
# The version text has one source: the project's version.
set_source_files_properties(app/MainU.cpp PROPERTIES
  COMPILE_DEFINITIONS "ZEL_VERSION=\"${PROJECT_VERSION}\"")
