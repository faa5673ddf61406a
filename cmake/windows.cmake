# The product: ovKitR.nbr, a 32-bit DLL with the six host entry points, static runtime.
enable_language(RC)

# What the module imports; the libraries only some actions need (power profile, IP helper,
# sockets, PSAPI, HTML Help) it loads at their first use. The tests link those as well.
set(OV_MODULE_LIBS ole32 oleaut32 uuid shell32 comdlg32 user32 gdi32 advapi32)
set(OV_SYSTEM_LIBS ${OV_MODULE_LIBS} powrprof iphlpapi ws2_32 psapi)
set(OV_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# The module is compiled and linked by the win32-threads flavour of the same compiler (the
# launcher swaps the driver), the tests and nbhost by the posix one they need for std::thread.
# The posix flavour's threads library, linked statically, takes a thread-local slot, an event
# and a thread handle at every load and gives none back: a host that loads and frees the module
# a thousand times runs out of slots and ends. The win32 flavour's thread layer the module
# turns off (src/support/module_life_win.cpp, linked into the module only).
set(OV_PRODUCT_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/win32_threads.sh)
set(OV_MODULE_LIFE ${CMAKE_SOURCE_DIR}/src/support/module_life_win.cpp)
list(REMOVE_ITEM OV_SOURCES ${OV_MODULE_LIFE})

# Objects shared by the DLL and by tests that call its internals directly.
add_library(ovobjects OBJECT ${OV_SOURCES})
set_target_properties(ovobjects PROPERTIES CXX_COMPILER_LAUNCHER ${OV_PRODUCT_LAUNCHER})
target_include_directories(ovobjects PUBLIC ${OV_INCLUDE_DIRS})
# No build folder reaches the objects (__FILE__, assertions, debug sections): two checkouts of one
# commit in different folders build the same bytes.
set(OV_PATH_MAPS -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
target_compile_options(ovobjects PRIVATE ${OV_WARNINGS} ${OV_PATH_MAPS} -Os -ffunction-sections -fdata-sections)
target_compile_definitions(ovobjects PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# The line search's loops run over whole files, and the file-list walk over lists of any
# length: compiled for speed, not size.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/actions/strings/line_kernels.cpp
                            ${CMAKE_SOURCE_DIR}/src/actions/strings/line_plan.cpp
                            ${CMAKE_SOURCE_DIR}/src/actions/strings/line_search.cpp
                            ${CMAKE_SOURCE_DIR}/src/actions/files/drop_files.cpp PROPERTIES COMPILE_OPTIONS -O2)

add_library(ovKitR SHARED $<TARGET_OBJECTS:ovobjects> ${OV_MODULE_LIFE} src/resources/ovKitR.rc src/frame/ovKitR.def)
set_target_properties(ovKitR PROPERTIES PREFIX "" SUFFIX ".nbr" OUTPUT_NAME "ovKitR"
                      CXX_COMPILER_LAUNCHER ${OV_PRODUCT_LAUNCHER} CXX_LINKER_LAUNCHER ${OV_PRODUCT_LAUNCHER})
target_include_directories(ovKitR PRIVATE ${OV_INCLUDE_DIRS})
target_compile_options(ovKitR PRIVATE ${OV_WARNINGS} ${OV_PATH_MAPS} -Os)
# A library of GUI programs (the host is one), with no link time in its headers: the same
# sources give the same file.
set(OV_MODULE_LINK_OPTIONS ${OV_STATIC_RUNTIME} -Wl,--kill-at -Wl,--enable-stdcall-fixup -Wl,--gc-sections -s
    -Wl,--subsystem,windows -Wl,--no-insert-timestamp)
target_link_options(ovKitR PRIVATE ${OV_MODULE_LINK_OPTIONS})
target_link_libraries(ovKitR PRIVATE ${OV_MODULE_LIBS})
set_source_files_properties(src/resources/ovKitR.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/src/frame/catalogue.def;${CMAKE_SOURCE_DIR}/src/frame/messages.def;${CMAKE_SOURCE_DIR}/src/resources/version.h")

# The stand-in host: a library the tests link, and nbhost.exe.
file(GLOB NBHOST_LIB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/nbhost/lib/*.cpp)
add_library(nbhostlib STATIC ${NBHOST_LIB_SOURCES})
target_include_directories(nbhostlib PUBLIC ${CMAKE_SOURCE_DIR}/tools/nbhost/lib)
# The parameter kinds by the names the module's catalogue gives them (frame/catalogue.h).
target_include_directories(nbhostlib PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(nbhostlib PRIVATE ${OV_WARNINGS})
target_compile_definitions(nbhostlib PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_libraries(nbhostlib PUBLIC ole32 user32 gdi32)

add_executable(nbhost tools/nbhost/main.cpp)
target_link_libraries(nbhost PRIVATE nbhostlib)
target_include_directories(nbhost PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_options(nbhost PRIVATE ${OV_STATIC_RUNTIME})
add_dependencies(nbhost ovKitR)

# Tests under Wine.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(cmake/wine-tests.cmake)
include(cmake/bench-load.cmake)
include(cmake/tests-package.cmake)
