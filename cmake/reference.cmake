# The author's reference: docs/reference.md (committed), the single-file HTML page and the
# list of examples the Windows tests run, all from catalogue.def and src/frame/reference/.
# The build fails when an entry is missing, names no action, disagrees with the catalogue's
# parameters, or when the committed docs/reference.md is not what the entries give.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB OV_REFERENCE_ENTRIES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/frame/reference/*.ref)
set(OV_REFERENCE_DIR ${CMAKE_BINARY_DIR}/reference)
set(OV_REFERENCE_HTML ${OV_REFERENCE_DIR}/ovKitR-reference.html)
set(OV_REFERENCE_EXAMPLES ${OV_REFERENCE_DIR}/examples.txt)
add_custom_command(
  OUTPUT ${OV_REFERENCE_HTML} ${OV_REFERENCE_EXAMPLES} ${OV_REFERENCE_DIR}/reference.md
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/reference.py build
          --md ${OV_REFERENCE_DIR}/reference.md --html ${OV_REFERENCE_HTML} --examples ${OV_REFERENCE_EXAMPLES}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/reference.py ${CMAKE_SOURCE_DIR}/src/frame/catalogue.def
          ${OV_REFERENCE_ENTRIES} ${CMAKE_SOURCE_DIR}/docs/reference.md
          ${CMAKE_SOURCE_DIR}/src/frame/reference/opening.txt ${CMAKE_SOURCE_DIR}/src/frame/reference/recipes.txt ${CMAKE_SOURCE_DIR}/src/resources/version.h
  COMMENT "Checking and building the author's reference"
  VERBATIM)

# The same reference as a compiled help file, ovKitR.chm, with a contents tree, an index of
# the action names and full-text search: its pages and project come from the same entries,
# Free Pascal's chmcmd (Debian's fp-utils) compiles them.
find_program(OV_CHMCMD chmcmd REQUIRED)
set(OV_REFERENCE_CHM ${OV_REFERENCE_DIR}/ovKitR.chm)
set(OV_REFERENCE_CHM_SOURCES ${OV_REFERENCE_DIR}/chm)
file(MAKE_DIRECTORY ${OV_REFERENCE_CHM_SOURCES})
add_custom_command(
  OUTPUT ${OV_REFERENCE_CHM}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/reference.py chm --dir ${OV_REFERENCE_CHM_SOURCES}
  COMMAND ${OV_CHMCMD} ovKitR.hhp
  COMMAND ${CMAKE_COMMAND} -E copy ovKitR.chm ${OV_REFERENCE_CHM}
  WORKING_DIRECTORY ${OV_REFERENCE_CHM_SOURCES}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/reference.py ${CMAKE_SOURCE_DIR}/src/frame/catalogue.def
          ${OV_REFERENCE_ENTRIES} ${CMAKE_SOURCE_DIR}/src/frame/reference/opening.txt
          ${CMAKE_SOURCE_DIR}/src/frame/reference/recipes.txt ${CMAKE_SOURCE_DIR}/src/resources/version.h
          ${OV_REFERENCE_HTML}
  COMMENT "Compiling the reference's help file"
  VERBATIM)
add_custom_target(reference ALL DEPENDS ${OV_REFERENCE_HTML} ${OV_REFERENCE_EXAMPLES} ${OV_REFERENCE_CHM})

# The Windows test that runs every example reads the list built here, and the list of
# actions whose examples still wait for the action.
if(TARGET test_reference)
  target_compile_definitions(test_reference PRIVATE OV_REFERENCE_EXAMPLES="${OV_REFERENCE_EXAMPLES}"
                             OV_PENDING_EXAMPLES="${CMAKE_SOURCE_DIR}/docs/pending-examples.txt"
                             OV_PLUGIN_DIR="${OV_PLUGIN_FIXTURE_DIR}" OV_HELP_DIR="${OV_HELP_DIR}"
                             OV_REFERENCE_CHM="${OV_REFERENCE_CHM}")
  # The inspection examples read a small plug-in of the tests' own, the help examples its
  # small compiled help file.
  add_dependencies(test_reference reference fx_host fixture_help)
endif()

# The agreement checks themselves, on small hand-made catalogues and entries.
if(WIN32)
  add_test(NAME reference_check COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/docs/test_reference_check.py)
endif()

# The HTML page as a reader's browser shows it: headless Chromium loads it, every link must
# reach an anchor of the page, and a screenshot must show the index and an entry drawn.
if(WIN32)
  add_test(NAME reference_page
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_reference_page.py
                   ${OV_REFERENCE_HTML} ${OV_REFERENCE_DIR}/reference-page.png)
  set_tests_properties(reference_page PROPERTIES TIMEOUT 300)
endif()

# The help file as an independent reader (Debian's chmlib tools) unpacks it: every page in
# a markup the help viewer's old and new document modes both draw, the titles decoded, and
# every entry's text that of the HTML page.
if(WIN32)
  add_test(NAME reference_chm
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_reference_chm.py
                   ${OV_REFERENCE_CHM} ${OV_REFERENCE_HTML} ${OV_REFERENCE_DIR}/chm-read)
endif()

if(WIN32)
  target_link_libraries(test_reference PRIVATE version)
endif()
