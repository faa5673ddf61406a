# A small compiled help file for the help tests, compiled from tests/fixtures/help with
# chmcmd (Free Pascal's CHM compiler, Debian's fp-utils) into help/ beside the test programs.
find_program(OV_CHMCMD chmcmd REQUIRED)
set(OV_HELP_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures/help)
set(OV_HELP_DIR ${CMAKE_BINARY_DIR}/help)
set(OV_HELP_SOURCES help.hhp intro.htm details.htm toc.hhc index.hhk)
set(OV_HELP_INPUTS)
foreach(f ${OV_HELP_SOURCES})
  list(APPEND OV_HELP_INPUTS ${OV_HELP_SOURCE_DIR}/${f})
endforeach()
file(MAKE_DIRECTORY ${OV_HELP_DIR})
add_custom_command(OUTPUT ${OV_HELP_DIR}/help.chm
  COMMAND ${CMAKE_COMMAND} -E copy ${OV_HELP_INPUTS} ${OV_HELP_DIR}
  COMMAND ${OV_CHMCMD} help.hhp
  WORKING_DIRECTORY ${OV_HELP_DIR}
  DEPENDS ${OV_HELP_INPUTS}
  COMMENT "Compiling the fixture help file" VERBATIM)
add_custom_target(fixture_help ALL DEPENDS ${OV_HELP_DIR}/help.chm)
if(TARGET test_help)
  add_dependencies(test_help fixture_help)
endif()
