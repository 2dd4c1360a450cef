# The whole tree follows .clang-format, so that a change shows only what it changes.
add_test(NAME source_format COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/style/check_format.sh ${CMAKE_SOURCE_DIR})
