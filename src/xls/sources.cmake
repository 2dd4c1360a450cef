# The .xls writer (core, no widgets): records and sheets, cell conversion, file output.
target_sources(zel_core PRIVATE
  xls/XlsWriter.h xls/XlsWriter.cpp
  xls/BiffRecords.h
  xls/XlsCells.h xls/XlsCells.cpp
  xls/XlsFile.h xls/XlsFile.cpp
  xls/WriteFailure.h xls/WriteFailure.cpp
  xls/XlsSharedStrings.h xls/XlsSharedStrings.cpp)
if(WIN32)
  target_sources(zel_core PRIVATE xls/Ole2Storage.h xls/Ole2Storage.cpp)
endif()
