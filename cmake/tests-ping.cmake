# The ping's namespace cases: the same program run by ping_netns.sh inside a network
# namespace of its own (skipped, exit 77, where none can be made).
add_test(NAME test_ping_netns COMMAND ${CMAKE_SOURCE_DIR}/tests/win/ping_netns.sh ${OV_WINE_DIR} $<TARGET_FILE:test_ping>)
set_tests_properties(test_ping_netns PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "OVKITR_NBR=$<TARGET_FILE:ovKitR>;NBHOST_EXE=$<TARGET_FILE:nbhost>;OV_SCRATCH=${CMAKE_BINARY_DIR}/scratch/test_ping_netns")
