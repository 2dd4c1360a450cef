target_sources(zel_core PRIVATE
  data/Errors.h
  data/NamedSql.h data/NamedSql.cpp
  data/ResultTable.h
  data/DbConnection.h data/DbConnection.cpp
  data/DbQuery.h data/DbQuery.cpp)
