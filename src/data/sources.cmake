target_sources(zel_core PRIVATE
  data/NamedSql.h data/NamedSql.cpp
  data/ResultRows.h data/ResultRows.cpp
  data/ResultTable.h
  data/ExactDecimal.h data/ExactDecimal.cpp
  data/SplitSelect.h data/SplitSelect.cpp
  data/Work.h data/Work.cpp
  data/Workers.h data/Workers.cpp
  data/TlsSettings.h data/TlsSettings.cpp
  data/TlsProbe.h data/TlsProbe.cpp
  data/MySqlSession.h data/MySqlSession.cpp
  data/ServerErrors.h data/ServerErrors.cpp
  data/Provider.h
  data/ConnectionSettings.h
  data/DbConnection.h data/DbConnection.cpp
  data/DbSession.h data/DbSession.cpp
  data/FetchRows.h
  data/MySqlDbSession.h data/MySqlDbSession.cpp
  data/OdbcDbSession.h data/OdbcDbSession.cpp
  data/OdbcDrivers.h data/OdbcDrivers.cpp
  data/OdbcConnectionString.h data/OdbcConnectionString.cpp
  data/DbQuery.h data/DbQuery.cpp
  data/DateRange.h data/DateRange.cpp
  data/TransactionGuard.h data/TransactionGuard.cpp
  data/CutTexts.h data/CutTexts.cpp
  data/IniFile.h data/IniFile.cpp
  data/Secrets.h data/Secrets.cpp
  data/AppSettings.h data/AppSettings.cpp
  data/Profiles.h data/Profiles.cpp
  data/SqlText.h data/SqlText.cpp
  data/DBM.h data/DBM.cpp
  data/ChatSettings.h
  data/ChatNotifier.h data/ChatNotifier.cpp
  data/Rows.h
  data/ServerFacts.h data/ServerFacts.cpp
  data/MultiRowInsert.h data/MultiRowInsert.cpp)
qt_add_resources(zel_core data_sql PREFIX "/data" BASE data FILES
  data/sql/Access_log.sql data/sql/QryLineToken.sql data/sql/QrySlackToken.sql)
