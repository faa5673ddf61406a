# The floors and rooms of src/ (tools/check_includes.py): no include goes up a floor or sideways
# into another heading, no two files share a name, no piece of support/ has one heading alone as
# its user, and no pieces include each other round a circle; and that check itself on hand-made
# trees. Both builds run them.
add_test(NAME include_floors COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_includes.py ${CMAKE_SOURCE_DIR}/src)
add_test(NAME include_floors_check COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/layout/test_check_includes.py)
