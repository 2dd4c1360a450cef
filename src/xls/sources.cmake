# The .xls writer (core, no widgets).
target_sources(zel_core PRIVATE
  xls/XlsWriter.h xls/XlsWriter.cpp
  xls/BiffRecords.h
  xls/XlsSharedStrings.h xls/XlsSharedStrings.cpp)
