# The load benchmark (bench/module_load.sh runs it); tools, not tests. The empty library it
# pairs the module with is built by the module's compiler driver with the module's options.
add_library(empty_plugin SHARED ${CMAKE_SOURCE_DIR}/bench/empty_plugin.cpp)
set_target_properties(empty_plugin PROPERTIES PREFIX "" SUFFIX ".nbr"
                      CXX_COMPILER_LAUNCHER ${OV_PRODUCT_LAUNCHER} CXX_LINKER_LAUNCHER ${OV_PRODUCT_LAUNCHER})
target_compile_options(empty_plugin PRIVATE ${OV_WARNINGS} -Os)
target_link_options(empty_plugin PRIVATE ${OV_MODULE_LINK_OPTIONS})

add_executable(module_load_win ${CMAKE_SOURCE_DIR}/bench/module_load_win.cpp)
target_link_options(module_load_win PRIVATE ${OV_STATIC_RUNTIME})
target_compile_options(module_load_win PRIVATE ${OV_WARNINGS} -O2)
add_dependencies(module_load_win ovKitR empty_plugin)
