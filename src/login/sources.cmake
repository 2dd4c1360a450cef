target_sources(zel_core PRIVATE
  login/UserLogin.h login/UserLogin.cpp)
target_sources(zel_widgets PRIVATE
  login/LoginU.h login/LoginU.cpp
  login/ConnectDialog.h login/ConnectDialog.cpp)
qt_add_resources(zel_core login_sql PREFIX "/login" BASE login FILES login/sql/QryUser.sql)
