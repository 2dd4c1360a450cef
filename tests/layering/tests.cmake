# No file under src/ includes a folder above its own (base < net < data < xls < frame <
# subsystems < app), and no units include each other, directly or through others; the
# self-test proves the check finds such an include and such a cycle.
add_test(NAME layering COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/layering/check_layering.sh ${CMAKE_SOURCE_DIR})
add_test(NAME layering_self_test COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/layering/check_layering.sh --self-test)
