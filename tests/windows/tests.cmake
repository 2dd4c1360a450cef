# Workbooks written by this build and read back by FreeXL. On Linux ctest runs both halves;
# scripts/test-windows.sh writes them with the Windows build under Wine and checks them here.
add_executable(xls_cases windows/xls_cases.cpp)
target_link_libraries(xls_cases PRIVATE zel_core)
if(NOT WIN32)
  target_link_libraries(xls_cases PRIVATE PkgConfig::FREEXL PkgConfig::GSF)
  target_compile_definitions(xls_cases PRIVATE ZEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME xls_cases COMMAND bash -c "d=$(mktemp -d) && trap 'rm -rf \"$d\"' EXIT && \"$0\" write \"$d\" && \"$0\" check \"$d\"" $<TARGET_FILE:xls_cases>)
  set_tests_properties(xls_cases PROPERTIES TIMEOUT 300)
else()
  # The Windows-only parts: DPAPI, the file replace, long and Thai names.
  zel_test(test_win_platform SOURCES windows/test_win_platform.cpp)
endif()
