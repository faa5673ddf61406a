# The date tests once more in locales whose short date patterns differ from en_US's
# month-first one: day-first with '/' and with '.', and year-first under code page 932.
# The program also formats with the settings it read itself, so it links the module's code.
target_link_libraries(test_dates PRIVATE ovobjects)
foreach(locale en_GB de_DE ja_JP)
  add_test(NAME test_dates_${locale} COMMAND ${OV_WINE_ENV} ${OV_WINE_DIR} run $<TARGET_FILE:test_dates>)
  set_tests_properties(test_dates_${locale} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
    ENVIRONMENT "OV_TEST_LC_ALL=${locale}.UTF-8;OVKITR_NBR=$<TARGET_FILE:ovKitR>;NBHOST_EXE=$<TARGET_FILE:nbhost>;OV_SCRATCH=${CMAKE_BINARY_DIR}/scratch/test_dates_${locale}")
endforeach()
