# Plug-in modules for the inspection tests, built from one source with the same cross
# compiler: each variant exports its own choice of the source's functions under its own
# names. They land in plugins/ beside the test programs.
set(OV_PLUGIN_FIXTURE_DIR ${CMAKE_BINARY_DIR}/plugins)
set(OV_PLUGIN_FIXTURE_SOURCE ${CMAKE_SOURCE_DIR}/tests/fixtures/plugins/fixture_plugin.c)
set(OV_PLUGIN_FIXTURES)

# ov_plugin_fixture(NAME "export=function;..." [DEFINES ...])
function(ov_plugin_fixture name exports)
  cmake_parse_arguments(FX "" "" "DEFINES" ${ARGN})
  set(def ${CMAKE_BINARY_DIR}/fixture-defs/${name}.def)
  set(text "EXPORTS\n")
  foreach(pair ${exports})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 export)
    list(GET parts 1 function)
    string(APPEND text "    \"${export}\" = ${function}\n")
  endforeach()
  file(WRITE ${def} "${text}")
  add_library(${name} SHARED ${OV_PLUGIN_FIXTURE_SOURCE} ${def})
  target_compile_definitions(${name} PRIVATE FX_NAME="${name}" ${FX_DEFINES})
  target_compile_options(${name} PRIVATE -O1 -Wall -Wno-unused-parameter)
  target_link_options(${name} PRIVATE -static-libgcc -Wl,--enable-stdcall-fixup)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".nbr"
    RUNTIME_OUTPUT_DIRECTORY ${OV_PLUGIN_FIXTURE_DIR} LIBRARY_OUTPUT_DIRECTORY ${OV_PLUGIN_FIXTURE_DIR})
  set(OV_PLUGIN_FIXTURES ${OV_PLUGIN_FIXTURES} ${name} PARENT_SCOPE)
endfunction()

# The host's convention: headings, actions, an action with an empty hint.
ov_plugin_fixture(fx_host "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_host@16")
# Only the stdcall-decorated names.
ov_plugin_fixture(fx_stdcall "_nbInitPlugIn@16=fx_init_std@16;_nbRegisterPlugIn@16=fx_register_std@16")
# Undecorated stdcall names; the host's name wins over them when both are there.
ov_plugin_fixture(fx_stdcall_plain "_nbInitPlugIn=fx_init_std@16;_nbRegisterPlugIn=fx_register_std@16")
# The identity in the host's convention, the registration in stdcall.
ov_plugin_fixture(fx_mixed "nbInitPlugIn=fx_init_host@16;_nbRegisterPlugIn=fx_register_std@16;_nbInitPlugIn@16=fx_init_std@16")
# An effect module: its registration is never called.
ov_plugin_fixture(fx_effect "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_host@16;nbRegisterEffect=fx_effect@16")
# Every name of each step, each bound to a function that notes which was called: the host's
# name comes first, then the plain stdcall name, then the decorated one.
ov_plugin_fixture(fx_all_names "nbInitPlugIn=fx_init_host@16;_nbInitPlugIn=fx_init_std_second@16;_nbInitPlugIn@16=fx_init_std_second@16;nbRegisterPlugIn=fx_register_host@16;_nbRegisterPlugIn=fx_register_std_second@16;_nbRegisterPlugIn@16=fx_register_std_second@16")
ov_plugin_fixture(fx_std_names "_nbInitPlugIn=fx_init_std@16;_nbInitPlugIn@16=fx_init_std_second@16;_nbRegisterPlugIn=fx_register_std@16;_nbRegisterPlugIn@16=fx_register_std_second@16")
# Effect modules marked under the two other names.
ov_plugin_fixture(fx_effect_plain "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_host@16;_nbRegisterEffect=fx_effect@16")
ov_plugin_fixture(fx_effect_decorated "_nbInitPlugIn@16=fx_init_std@16;_nbRegisterPlugIn@16=fx_register_std@16;_nbRegisterEffect@16=fx_effect@16")
# An identity that leaves the hint untouched.
ov_plugin_fixture(fx_nohint "nbInitPlugIn=fx_init_nohint@16;nbRegisterPlugIn=fx_register_host@16")
# An identity whose texts stay its own (a buffer of its image, blocks it frees at its unloading).
ov_plugin_fixture(fx_keeps_texts "nbInitPlugIn=fx_init_keeps@16;nbRegisterPlugIn=fx_register_host@16")
# No registration function.
ov_plugin_fixture(fx_noregister "nbInitPlugIn=fx_init_host@16")
# Faults in the registration (and, in its own variant, the identity) as OV_FIXTURE_FAULT says.
ov_plugin_fixture(fx_fault_register "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_faulty@16")
ov_plugin_fixture(fx_fault_identity "nbInitPlugIn=fx_init_faulty@16;nbRegisterPlugIn=fx_register_host@16")
# An exception raised as non-continuable in the identity, and in the registration.
ov_plugin_fixture(fx_noncontinuable_identity "nbInitPlugIn=fx_init_faulty@16;nbRegisterPlugIn=fx_register_host@16" DEFINES FX_FAULT="noncontinuable")
ov_plugin_fixture(fx_noncontinuable_register "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_faulty@16" DEFINES FX_FAULT="noncontinuable")
# A fault below an exception frame of the registration's own, as OV_FIXTURE_FAULT says.
ov_plugin_fixture(fx_fault_framed "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_framed")
# Faults in its start-up code.
ov_plugin_fixture(fx_fault_dllmain "nbInitPlugIn=fx_init_host@16;nbRegisterPlugIn=fx_register_host@16" DEFINES FX_DLLMAIN_FAULT)
# Returns with the stack pointer and the callee-saved registers wrong, in each convention.
ov_plugin_fixture(fx_bad_esp_host "nbInitPlugIn=fx_init_bad_host;nbRegisterPlugIn=fx_register_bad_host")
ov_plugin_fixture(fx_bad_esp_std "_nbInitPlugIn@16=fx_init_bad_std;_nbRegisterPlugIn@16=fx_register_bad_std")

if(TARGET test_plugins)
  add_dependencies(test_plugins ${OV_PLUGIN_FIXTURES})
endif()
# The long loop of inspections (a few minutes under Wine) is started first, beside the others.
if(TARGET test_plugins_memory)
  add_dependencies(test_plugins_memory ${OV_PLUGIN_FIXTURES})
  set_tests_properties(test_plugins_memory PROPERTIES COST 1000)
endif()

# The in-process timing of reading another plug-in's name and actions (bench/plugin_name_vs_loadlibrary.sh runs it); a tool, not a test.
add_executable(plugin_name_win ${CMAKE_SOURCE_DIR}/bench/plugin_name_win.cpp)
target_link_options(plugin_name_win PRIVATE ${OV_STATIC_RUNTIME})
target_compile_options(plugin_name_win PRIVATE ${OV_WARNINGS} -O2)
add_dependencies(plugin_name_win ovKitR ${OV_PLUGIN_FIXTURES})
