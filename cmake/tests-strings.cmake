# The string actions once more under code page 932 (Japanese), where characters may be two
# bytes long: the same program, its ANSI cases then expect the double-byte answers.
add_test(NAME test_strings_ja COMMAND ${OV_WINE_ENV} ${OV_WINE_DIR} run $<TARGET_FILE:test_strings>)
set_tests_properties(test_strings_ja PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
  ENVIRONMENT "OV_TEST_LC_ALL=ja_JP.UTF-8;OVKITR_NBR=$<TARGET_FILE:ovKitR>;NBHOST_EXE=$<TARGET_FILE:nbhost>;OV_SCRATCH=${CMAKE_BINARY_DIR}/scratch/test_strings_ja")
