# The find panel's matching over the grid's arrangement.
zel_test(test_grid_find SOURCES frame/test_grid_find.cpp WIDGETS)
# Again in Thai: the locale's own digits, separators, month names and currency.
add_test(NAME test_grid_find_thai COMMAND test_grid_find)
set_tests_properties(test_grid_find_thai PROPERTIES ENVIRONMENT "LC_ALL=th_TH.UTF-8;LANG=th_TH.UTF-8" TIMEOUT 300)
