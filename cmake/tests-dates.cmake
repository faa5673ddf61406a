# The date tests once more in locales whose short date patterns differ from en_US's
# month-first one: day-first with '/' and with '.', and year-first under code page 932.
# The program also formats with the settings it read itself, so it links the module's code.
target_link_libraries(test_dates PRIVATE ovobjects)
foreach(locale en_GB de_DE ja_JP)
  add_test(NAME test_dates_${locale} COMMAND ${OV_WINE_ENV} ${OV_WINE_DIR} run $<TARGET_FILE:test_dates>)
  set_tests_properties(test_dates_${locale} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
    ENVIRONMENT "OV_TEST_LC_ALL=${locale}.UTF-8;OVKITR_NBR=$<TARGET_FILE:ovKitR>;NBHOST_EXE=$<TARGET_FILE:nbhost>;OV_SCRATCH=${CMAKE_BINARY_DIR}/scratch/test_dates_${locale}")
  # Wine keeps the user's regional settings in the prefix's registry and rewrites them when a
  # process starts in another locale; every process of the prefix then reads the new ones.
  # A program in a locale of its own therefore runs while no other runs.
  set_tests_properties(test_dates_${locale} PROPERTIES RUN_SERIAL TRUE)
endforeach()
# One test changes the user's morning and afternoon markers for a moment (and puts them back):
# no other program may read the settings meanwhile.
set_tests_properties(test_dates PROPERTIES RUN_SERIAL TRUE)
# The same holds for the string actions' run under code page 932.
if(TEST test_strings_ja)
  set_tests_properties(test_strings_ja PROPERTIES RUN_SERIAL TRUE)
endif()
