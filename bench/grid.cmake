# Loading a large result into the data grid.
add_executable(bench_grid_load bench_grid_load.cpp)
target_link_libraries(bench_grid_load PRIVATE zel_widgets Qt6::Test)
# Fitting number columns to their widest value after a load, against measuring every text.
add_executable(bench_grid_widths bench_grid_widths.cpp)
target_link_libraries(bench_grid_widths PRIVATE zel_widgets)
# Date cells in the user's date style, against Qt's own toString with the same pattern.
add_executable(bench_date_text bench_date_text.cpp)
target_link_libraries(bench_date_text PRIVATE zel_core)
# A load into Lomar's window with a screen reader on its bus and without (bench_grid_access.sh).
add_executable(bench_grid_access bench_grid_access.cpp)
target_link_libraries(bench_grid_access PRIVATE zel_widgets Qt6::Test)
find_package(Qt6 QUIET COMPONENTS DBus)
if(TARGET Qt6::DBus)
  add_executable(bench_screen_reader bench_screen_reader.cpp)
  set_target_properties(bench_screen_reader PROPERTIES AUTOMOC ON)
  target_link_libraries(bench_screen_reader PRIVATE Qt6::DBus)
endif()
