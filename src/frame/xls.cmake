# The .xls writer (core, no widgets).
target_sources(zel_core PRIVATE
  frame/XlsWriter.h frame/XlsWriter.cpp
  frame/BiffRecords.h
  frame/XlsSharedStrings.h frame/XlsSharedStrings.cpp)
