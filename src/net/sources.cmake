# The HTTP transport of the notices: one bounded request, no redirect followed.
target_sources(zel_core PRIVATE
  net/HttpExchange.h net/HttpExchange.cpp)
