# The file and directory actions once more under code page 932 (Japanese), where the second
# byte of a character may have the value of a backslash. A run in a locale of its own runs
# while no other runs (Wine rewrites the prefix's regional settings when it starts).
add_test(NAME test_files_ja COMMAND ${OV_WINE_ENV} ${OV_WINE_DIR} run $<TARGET_FILE:test_files>)
set_tests_properties(test_files_ja PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600 RUN_SERIAL TRUE
  ENVIRONMENT "OV_TEST_LC_ALL=ja_JP.UTF-8;OVKITR_NBR=$<TARGET_FILE:ovKitR>;NBHOST_EXE=$<TARGET_FILE:nbhost>;OV_SCRATCH=${CMAKE_BINARY_DIR}/scratch/test_files_ja")
